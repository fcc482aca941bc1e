#pragma once
// Questions answered from what a screen shows, whether a contact exists and what their numbers
// are, find requests ("Amazon pe dekh iPhone 17 available hai kya") with the search inside an
// app that answers them, and the site-search hand-off.
//
// Everything runs on the caller's thread and keeps nothing between calls; the only write to
// the assistant's state is the turn's tool_ran mark.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "core/agent/search_face.h"

namespace finding {

using Lines = std::vector<std::string>;

// Pauses, in seconds (tests record them instead).
inline std::function<void(double)> SLEEP_FN;
void _sleep(double seconds);

// ---- screen text and screen answers
const re::Pattern& NOT_ON_SCREEN_RE();
// The screen's text lines, in order, blanks collapsed, each at least 2 characters and once
// (case-blind, first spelling wins); the phone's accessibility hints left out. Never throws.
Lines _screen_lines(const std::string& dev = "pc");
// The app in front on the phone ("phone") or the PC's target window title; "" when none.
std::string _front_name(const std::string& dev = "pc");
// An answer about the open screen; read-only.
std::string page_answer(const std::string& question);
// An answer about the results of a search for `q` that ran in `where`.
std::string _screen_answer(const std::string& question, const Lines& lines, const std::string& where,
                           const std::string& q = "");

// ---- contact questions
const re::Pattern& HAS_PERSON_RE();
// The name in "is there a contact named X" / "X naam ka koi friend hai?", or no value.
std::optional<std::string> _contact_ask(const std::string& text);
std::string contact_exists(const std::string& name, const std::string& app = "");
std::string contact_number(const std::string& name);

// ---- find requests
const re::Pattern& FIND_WHERE_RE();
const re::Pattern& FIND_VERB_RE();
const re::Pattern& FIND_ASK_RE();
const re::Pattern& FIND_NOT_RE();
std::optional<std::string> _find_app(const std::string& text);
std::string _find_terms_rx(const std::string& text);
std::string _find_terms(const std::string& text);
std::optional<std::pair<std::string, std::string>> _find_question(const std::string& text);
// No value when the search stands on the phone's screen, else how it failed and the sentence.
std::optional<seams::AppSearch> _phone_find_search(const std::string& q, const std::string& a);
// The app key of a spoken app word ("Whats App" -> "whatsapp").
std::string _app_key(const std::string& app);
std::string find_in_app(const std::string& what, const std::string& app = "", const std::string& question = "");

// ---- hand-off
std::string site_search(const std::string& query, const std::string& site);

}  // namespace finding
