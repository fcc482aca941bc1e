#include "core/agent/watchers_neighbours.h"

namespace agent {

namespace web_steps {
std::pair<bool, Text> not_built(int, const Text&, const Text&, const Text&, const Text&, bool) {
  return {false, "not built"};
}
}  // namespace web_steps

}  // namespace agent
