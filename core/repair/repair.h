#pragma once
// Heard-speech repair: what the recogniser wrote turned into what the user meant, the words the
// assistant knows, the gibberish and complete-command tests, the second-ear decisions, the
// contact usage counts with the live vocabulary, and the reply language.
//
// Everything here runs on request threads, several at once: the tables are fixed, the few
// caches are guarded, and the two files are written whole through a ".tmp" rename.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace repair {

using Words = std::vector<std::string>;

// ---- known words and gibberish
// Words of three or more letters a-z in app names, site names and app labels; built once.
const std::set<std::string>& _app_words();
// Words of the target phone's contact names; empty while commands go to the PC.
std::set<std::string> _contact_words();
// Words of the contacts book's keys and names; what was read before a failure stands.
std::set<std::string> _book_words();
bool _word_known(const std::string& w);
// (utterance without the wake word, the same lower-cased): 3 to 8 words, none known.
bool _all_gibberish(const std::string& orig, const std::string& low);

// ---- token repair
// Candidates of the app-name snap: APP_PACKAGES keys of 6+ letters, sorted; filled once.
const std::vector<std::string>& _snap_apps();
std::optional<std::string> _snap_app(const std::string& low);
bool _token_exact(const std::string& low);
bool _name_token(std::string_view low);
// The replacement of one word (trailing ".,!?" already cut off), or no value to keep it.
std::optional<std::string> _repair_token(const std::string& core);

// ---- heard-text repair
std::string _join_digits(const std::string& text);
std::string _fix_phrases(const std::string& text);
// The text repaired; the very input when nothing changed.
std::string _repair_heard(const std::string& text);

// ---- early clips
bool is_complete_command(const std::string& text);
// "up" or "down" when the lower-cased command is only a scroll, else no value.
std::optional<std::string> _scroll_direction(const std::string& low);

// ---- second ear
bool _wants_second_ear(const std::string& heard, const json& unsure, const Words& vocab);
bool _unclear_worth(const json& unsure, const Words& vocab);
std::string _clean_second(const std::string& text, const Words& vocab);
bool _second_fits(const std::string& heard, const std::string& got);
std::string _gemini_stt_prompt(const Words& vocab);

// ---- contact usage and the live vocabulary
// Seconds since 1970 for the vocabulary's cache; the wall clock when unset (tests set it).
inline std::function<double()> CLOCK_FN;
// contact_usage.json's map; empty for a missing or broken file.
json _usage_load();
// One more use of a contact's name (not for numbers, not while VANTORIX_TEST is set).
void _contact_used(std::string_view name);
// Most-used phone contacts, then family contacts, then installed common apps; cached 60 s.
Words _live_vocab();
// Tests only: forget the cached vocabulary.
void _reset_vocab_cache();

// ---- reply language
std::string set_reply_language(const std::string& language);
std::optional<std::string> _lang_command(const std::string& text);
std::string _lang_note();
bool _voice_female();
std::string _persona_note();
std::string _flair(const std::string& reply);

}  // namespace repair
