#pragma once
// The Hinglish command grammar: small pure functions with which the router, the agent loop and
// the skills take an utterance apart (wake word and chatter, send commands, recipients, numbers,
// song queries, spoken domains, app and click targets, device focus).
//
// Conventions:
// - A parameter named `low` expects text the caller has already lower-cased.
// - "Nothing found" is std::nullopt, which callers must keep apart from the empty text: on
//   nullopt they go on to their next rule.
// - Patterns are compiled once, on first use, and are safe to share between threads.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/regex.h"
#include "core/language/tables/table_types.h"

namespace agent {

// The text with one space on each side, so that word patterns may take a space at the ends.
inline std::string _padded(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back(' ');
  out.append(s);
  out.push_back(' ');
  return out;
}

// False only when the text holds none of the lower-case ASCII words in any letter case (the
// KELVIN SIGN and LONG S count as k and s): then a pattern that needs one of them cannot match
// and need not run.
bool _may_hold(std::string_view text, std::initializer_list<std::string_view> words);
// The same for words a pattern needs with white space on both sides ("\s+(?:ko|kho)\s+"): an
// ASCII text is ruled out unless one of them stands between blanks.
bool _may_hold_word(std::string_view text, std::initializer_list<std::string_view> words);

// ---- wake word and chatter
const re::Pattern& WAKE_RE();
const re::Pattern& CHATTER_RE();
// The utterance without a leading wake phrase and chatter run; never nullopt.
std::string _strip_wake(std::string_view text);
// A recipient phrase reduced to the bare name (chatter in front, one case particle behind).
std::string _clean_name(std::string_view name);

// ---- send-message parsing
// The send verbs and light verbs, pasted into SEND_RE and SEND_NOARG_RE.
inline constexpr std::string_view SEND_WORD =
    R"(message|msg|whatsapp|whats\s*app|wa|text|send|bhejna|bhejen|bheje|bheze|beje|bhejo|bhejdo|bhej|bolo|bola|bolna|bol|kaho|kah|keh|likho|likh|karo|karke|kar|dena|dijiye|do|de)";
const re::Pattern& SEND_STRONG();
const re::Pattern& SEND_RE();
const re::Pattern& SEND_RE2();
const re::Pattern& SEND_RE3();
const re::Pattern& SEND_NOARG_RE();
const re::Pattern& OPEN_SEND_RE();
const re::Pattern& OPEN_ONLY_RE();
const re::Pattern& READ_STRONG_RE();
extern const WordSet TRAIL_CMD;  // 24 send and light-verb words cut off a message's end
extern const WordSet READ_WORD;  // 21 words of a request to read or check messages

// (recipient as spoken, message) from one utterance, or nullopt when it is no such command.
std::optional<std::pair<std::string, std::string>> _parse_send(std::string_view orig);
// The recipient of a send command that carries no text, already cleaned.
std::optional<std::string> _parse_send_noargs(std::string_view orig);
// The text of a send command for the chat that is already open.
std::optional<std::string> _parse_open_send(std::string_view orig);
// Whether a message is a request to read messages ("kya aaya", "inbox check karo na").
bool _is_read_request(std::string_view msg);
// The runs of word characters and apostrophes in a text, as [\w']+ finds them.
std::vector<std::string> _word_runs(std::string_view s);

// ---- message and chat-name checks
extern const WordSet FILLER_WORD;     // 18 filler and light-verb words
extern const WordSet NOT_A_MESSAGE;   // 68 words that alone or together make no message
const re::Pattern& CMD_SHAPE_RE();
const re::Pattern& CMD_THING_RE();
const re::Pattern& CMD_DO_RE();
const re::Pattern& CHAT_STOP();
const re::Pattern& NOT_A_PERSON();
// True when a text about to be sent is no message (empty, only command words, a short command).
bool _is_junk_message(std::string_view msg);
// The person or group named in an open-or-read-a-chat request, or "" (2 to 25 characters).
std::string _chat_name(std::string_view orig);

// ---- recipients and contact words
const re::Pattern& RECIP_SPLIT();
// Exact-comparison key: lower-cased, only a-z and 0-9 kept.
std::string _raw_key(std::string_view name);
// The contacts-book entry that one word or a few words name.
std::optional<std::string> _known_contact(std::string_view cand);
// Two or more distinct contacts named by a recipient phrase, in order of first mention.
std::optional<std::vector<std::string>> _split_recipients(std::string_view who);
// For a command aimed at the phone: whether the phone's own contact list has the name.
bool _phone_knows(std::string_view name);

// ---- spoken numbers and the latest open question
struct NumStems {
  int number;
  WordList stems;
};
// 1..10 with the word stems that stand for each, in table order.
extern const std::span<const NumStems> NUM_WORDS;
struct BareNum {
  std::string_view word;
  int number;
};
// 37 whole number words (misheard English forms too), read after "number", "option", "no".
extern const std::span<const BareNum> BARE_NUM;
std::optional<int> _bare_num(std::string_view word);
inline constexpr double LIST_LIFE = 180.0;
// The number (1..20) an answer names, or nullopt.
std::optional<int> _pick_number(std::string_view low);
// Which open list was offered last: "choices", "recipe", "contact", "yt", or nullopt.
std::optional<std::string> _latest_question();

// ---- answers to an open contact offer
// The offer's question: a yes-or-no for one name, else the names numbered from 1 ("call" asks
// whom to call).
std::string _contact_question(const std::vector<std::string>& names, std::string_view intent = "message");
// True when every a-z word of the text is an answer filler, a bare number word or starts with
// a number stem: the text only picks from a list (a text without such words counts too).
bool _answer_shaped(std::string_view text);
// Puts the contact offer back to its starting values.
void _drop_pending_contact();

// ---- song and video queries
inline constexpr std::string_view PLAY_VERB =
    R"((?:suna\s*do|sunao|sunna|sunni|suna|sun|chala\s*do|chalao|laga\s*do|lagao|baja\s*do|bajao|dikhao|dikha|play\s*karo|play|put\s*on|lgao|laga|chala|chat))";
inline constexpr std::string_view QUERY_NOISE =
    R"((?:bro|yaar|yar|bhai|arre|are|please|plz|zara|jara|mujhe|mujhko|ek|koi|vantorix|vantorex|ostrel|abhi|and|aur|to|toh|karo|kar|chahiye|hai|ka|ki|ke|se|wala|wali|search|dhoondo|dhundo|find|badhiya|badiya|acha|accha|achha|sa|si|zara|thoda|gaana|gana|gaane|song|songs|video|videos|movie|track|music))";
// The bare search text of a play request (the caller lower-cases).
std::string _song_query(std::string_view low);

// ---- spoken domains and known sites
inline constexpr std::string_view TLD_RE =
    R"((?:com|net|org|in|co\.in|tech|io|ai|app|dev|info|biz|me|xyz|shop|store|online|site|live|cloud|edu|gov))";
// The domain said or typed in an utterance ("example dot com" -> "example.com"), or nullopt.
std::optional<std::string> _spoken_domain(std::string_view text);
// The closest entry of the `sites` setting to a domain, trimmed and lower-cased, or nullopt.
std::optional<std::string> _known_site(std::string_view domain);
// The same against a given value of that setting (only a list counts).
std::optional<std::string> _known_site(std::string_view domain, const nlohmann::ordered_json& sites);

// ---- app and click targets
inline constexpr std::string_view APP_VERB =
    R"((?:open|opan|kholo|khol\s*do|khol\s*de|khol|chalu\s*karo|chalu|launch|start))";
inline constexpr std::string_view APP_NOISE =
    R"((?:app|application|website|site|pe|par|ye|wo|the|a|an|mera|meri|please|plz|zara|jara|bro|by|bhai|bhaiya|yaar|yar|ji|kar\s*do|kar\s*de|karde|kardo|karo|karke|kar|ker|kro|kr|krde|krdo|do|de|dijiye|dena|na|to|toh|ek|abhi|jaldi|phir|aur|mujhe|achchha|achha|acha|accha|tum|tu|aap|mere|apne|apni|pisi|pc|computer|laptop|kampyutar|men|mein|me|main|mai|vantorix|ok|okay|hey|sun|suno|chalo|ab|ko|ka|ki|ke|link|mainne|maine|hai|hain|kharid\w*|khrid\w*))";
// Misheard app name -> app name; applied to a whole cleaned name.
extern const StrTable APP_SPELL;
const re::Pattern& CLICK_TRIGGER();
const re::Pattern& CLICK_CMD();
// The app or site an opening command names, lower case, or nullopt.
std::optional<std::string> _app_target(std::string_view orig);
// One candidate app name cleaned of filler, punctuation and case, mishearings mended.
std::string _clean_app(std::string_view x);
// `s` with every run of white space and of characters `others` matches (a class of all but word
// characters, white space and `keep`) made one space, as others.sub(" ") then \s+ -> " " would
// make it.
std::string _blank_others(std::string_view s, const re::Pattern& others, std::string_view keep);
// What a click or tap command points at, in the utterance's case, or nullopt.
std::optional<std::string> _click_target(std::string_view orig);

// ---- questions
const re::Pattern& QUESTION_RE();
const re::Pattern& QWORD_RE();
// Whether an utterance asks something: a question opening, or a final "?" with a question word.
bool _is_question(std::string_view text);

// ---- device focus commands
inline constexpr std::string_view PHONE_W =
    R"((?:phone|phon|fone|fon|phn|mobile|mobail|mobil|android|cell))";
const re::Pattern& DEV_PHONE_RE();
const re::Pattern& DEV_PC_RE();
const re::Pattern& PC_WORD_RE();
const re::Pattern& FOCUS_WORD_RE();
const re::Pattern& FOCUS_OFF_RE();
const re::Pattern& FOCUS_FILLER_RE();
const re::Pattern& PHONE_AT_RE();
// "phone" or "pc" for a spoken request to move the device focus, else nullopt.
std::optional<std::string> _focus_command(std::string_view low);
// Moves the focus to a kind through the device registry; returns the registry's sentence.
std::string _switch_focus(std::string_view kind);
// Whether a command is meant for the phone ("" asks about the registry alone).
bool _phone_focused(std::string_view low);
// The utterance without its "phone pe" / "on the phone" phrases, or nullopt when it has none.
std::optional<std::string> _strip_phone_at(std::string_view low);

}  // namespace agent
