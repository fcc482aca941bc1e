#include "core/skills/smart_home/wire.h"

#include "core/agent/frame.h"
#include "core/agent/smart_home_face.h"
#include "core/skills/smart_home/smarthome.h"
#include "core/skills/smart_home/tuya/device.h"

namespace smarthome {

std::string smart_home_tool(const std::string& command) {
  agent::_current.set("tool_ran", true);
  auto said = handle(command);
  if (said && !said->empty()) return *said;
  return "Which device, sir -- the light, the fan or the door?";
}

void wire(wiring::Registry& r) {
  r.tool("smart_home", [](const json& a) { return smart_home_tool(agent::text_arg(a, "command")); });
  TUYA_LIB = tuya::library();
  r.install(seams::smart_home, {
                                   .handle = [](const std::string& t) { return handle(t); },
                                   .question_at =
                                       [] {
                                         Pending p = pending();
                                         return p.name.empty() ? 0.0 : p.at;
                                       },
                                   .drop_question = [] { set_pending(Pending{}); },
                               });
  r.warm("smarthome.patterns", [] { (void)parse(std::string("light on")); });
}

}  // namespace smarthome
