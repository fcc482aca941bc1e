#pragma once
// The phone-app lookups and phone-mode text tests that other subsystems call, beside the ones
// declared with their first callers (app_neighbours.h: _phone_app_pkg, _pkg_label, _name_ratio;
// router_neighbours.h: _phone_app_missing, _learn_app, the phone-mode router steps;
// search_neighbours.h: _live_labels; neighbours.h: _target_dev, _phone_packages); and what the
// phone-mode router calls of the routine book and the chat-app skills, which are not built yet.
//
// Each hook's stand-in declines (no package, no name, no routine, nothing parsed) or answers
// NOT_READY; the owner fills it from its registration entry:
//     agent::_phone_app_in.set(my_finder);   // nullptr puts the stand-in back
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/agent/loop_neighbours.h"
#include "core/agent/router_neighbours.h"

namespace agent {

// ---- phone apps
Text _no_text(const Text& t);
// The flat names (a-z, 0-9) a package answers to, the most trusted first.
Words _no_names(const Text& pkg);
inline Hook<Words(const Text&)> _pkg_names{_no_names};
// (spoken name, packages, exact) -> the package whose names fit the spoken name, or no value.
MaybeText _no_spoken_package(const Text& name, const Words& packages, bool exact);
inline Hook<MaybeText(const Text&, const Words&, bool)> _pkg_for_spoken{_no_spoken_package};
// Installed apps near a spoken name: (similarity, label), best first.
using NearApps = std::vector<std::pair<double, Text>>;
NearApps _no_near_apps(const Text& name);
inline Hook<NearApps(const Text&)> _phone_app_near{_no_near_apps};
// The longest spoken app name of APP_PACKAGES inside a lower-cased utterance, or no value.
inline Hook<MaybeText(const Text&)> _phone_app_in{_no_answer};
// The app name of a lower-cased close command ("" when it names none).
inline Hook<Text(const Text&)> _close_name{_no_text};
// The label of the app in front of the target phone ("" for a home screen, several phones, none).
inline Hook<Text()> _front_app_label{_empty_text};

// ---- phone-mode text tests
// The text a type-here command asks to type, or "".
inline Hook<Text(const Text&)> _type_here_text{_no_text};
// (utterance, routine name) -> the utterance without the routine's place words.
Text _where_kept(const Text& text, const Text& recipe_name);
inline Hook<Text(const Text&, const Text&)> _strip_where{_where_kept};
// (music app, song query) of a lower-cased play-in-app request, or no value.
std::optional<std::pair<Text, Text>> _no_play_request(const Text& low);
inline Hook<std::optional<std::pair<Text, Text>>(const Text&)> _parse_play_on_app{_no_play_request};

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
