#pragma once
// What the routine player calls of the watch-and-learn recorders: one recorded web step
// replayed in the page of the assistant's Chrome.
//
// The recorders' registration entry fills it; until then the player does the step itself:
//     agent::web_steps::act.set(my_act);   // nullptr puts the stand-in back
#include <string>
#include <utility>

#include "core/agent/loop_neighbours.h"

namespace agent {

namespace web_steps {
// (port, locator kind, value, "tap" or "type", text, exact: the value was filled from a slot)
// -> (ok, why); throws when no page can be driven. Stand-in: (false, "not built").
std::pair<bool, Text> not_built(int, const Text&, const Text&, const Text&, const Text&, bool);
inline Hook<std::pair<bool, Text>(int, const Text&, const Text&, const Text&, const Text&, bool)> act{not_built};
}  // namespace web_steps

}  // namespace agent
