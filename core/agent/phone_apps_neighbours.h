#pragma once
// What the phone-mode router calls of the routine book and the chat-app skills (phone apps
// themselves are core/agent/phone_apps_face.h).
//
// Each hook's stand-in declines (no name, no routine, nothing parsed) or answers NOT_READY; the
// owner fills it from its registration entry:
//     agent::_parse_app_chat.set(my_parser);   // nullptr puts the stand-in back
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/agent/loop_neighbours.h"
#include "core/agent/router_neighbours.h"

namespace agent {

// ---- the routine book (learned routines)
namespace learned {
// (utterance, floor) -> (routine name, score); (no value, 0) when none reaches the floor.
std::pair<MaybeText, double> no_match(const Text& text, double floor);
inline Hook<std::pair<MaybeText, double>(const Text&, double)> match{no_match};
// The place of a routine: "pc", "phone" or "web" ("pc" when unknown).
Text pc_place(const Text& name);
inline Hook<Text(const Text&)> where_of{pc_place};
// The slot names of a routine ([] when none or unknown).
Words no_slots(const Text& name);
inline Hook<Words(const Text&)> slots_of{no_slots};
// The near names the last replay saw where a step did not find its person, and their reset.
inline Hook<Words()> last_options{_no_words};
void nothing_to_clear();
inline Hook<void()> clear_last_options{nothing_to_clear};
}  // namespace learned

// ---- chat-app messaging and calls
// (app key, [(person, message) splits]) of a message to someone in a named messaging app.
using AppMessage = std::pair<Text, std::vector<std::pair<Text, Text>>>;
std::optional<AppMessage> _no_app_message(const Text& text);
inline Hook<std::optional<AppMessage>(const Text&)> _parse_app_message{_no_app_message};
// (app key, person) of a request to open someone's chat in a named messaging app.
std::optional<std::pair<Text, Text>> _no_app_chat(const Text& text);
inline Hook<std::optional<std::pair<Text, Text>>(const Text&)> _parse_app_chat{_no_app_chat};
// (person, app) -> the sentence of opening that person's chat on the phone.
inline Hook<Text(const Text&, const Text&)> _phone_open_chat{_not_ready2};
// The sentence of sending a message in a named messaging app, or no value when it is none.
inline Hook<MaybeText(const Text&)> _phone_app_message{_no_answer};

}  // namespace agent
