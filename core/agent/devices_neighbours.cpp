#include "core/agent/devices_neighbours.h"


namespace agent {

namespace vision {
Text cannot_read() { return "Could not read the screen."; }
Text cannot_read_q(const Text&) { return "Could not read the screen."; }
}  // namespace vision

}  // namespace agent
