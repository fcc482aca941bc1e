#include "core/agent/devices_face.h"

namespace seams {

DeviceTools device_tools_stand_ins() {
  return {.pc_close_target = [](const std::string&, bool) -> std::optional<std::string> { return std::nullopt; }};
}

}  // namespace seams
