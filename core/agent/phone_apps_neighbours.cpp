#include "core/agent/phone_apps_neighbours.h"

namespace agent {

namespace learned {
std::pair<MaybeText, double> no_match(const Text&, double) { return {std::nullopt, 0.0}; }
Text pc_place(const Text&) { return "pc"; }
Words no_slots(const Text&) { return {}; }
void nothing_to_clear() {}
}  // namespace learned

}  // namespace agent
