#include "core/agent/calling_neighbours.h"

namespace agent {

std::pair<bool, Text> _send_press_not_built(const Text&, const Text&) { return {false, "auto-send is not available"}; }

}  // namespace agent
