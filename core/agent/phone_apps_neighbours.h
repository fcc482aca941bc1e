#pragma once
// What the phone-mode router calls of the routine book (phone apps themselves are
// core/agent/phone_apps_face.h).
//
// Each hook's stand-in declines (no routine, no slots, nothing to clear) or answers NOT_READY; the
// owner fills it from its registration entry:
//     agent::learned::match.set(my_matcher);   // nullptr puts the stand-in back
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

}  // namespace agent
