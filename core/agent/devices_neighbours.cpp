#include "core/agent/devices_neighbours.h"

#include "base/print.h"
#include "base/trace.h"

namespace agent {

namespace vision {
Text cannot_read() { return "Could not read the screen."; }
Text cannot_read_q(const Text&) { return "Could not read the screen."; }
}  // namespace vision

namespace recorder {
Text unreachable() { return "Could not reach OBS."; }
}  // namespace recorder

namespace ad_watch {
void say_plain(const Text& msg) {
  print::tagged("pehra", msg, 0);
  trace::t("### PEHRA: " + msg);
}
}  // namespace ad_watch

}  // namespace agent
