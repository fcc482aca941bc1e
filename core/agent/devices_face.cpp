#include "core/agent/devices_face.h"

#include "core/agent/tables/tools.h"

namespace seams {

DeviceTools device_tools_stand_ins() {
  return {
      .pc_close_target = [](const std::string&, bool) -> std::optional<std::string> { return std::nullopt; },
      .click_on_screen = [](const std::string&) { return agent::Done{false, std::string(agent::NOT_READY)}; },
  };
}

}  // namespace seams
