#include "core/agent/app_control_face.h"

#include "core/agent/neighbours.h"

namespace seams {

AppControl app_control_stand_ins() {
  return {
      .phone_target =
          [](const std::string&) -> nlohmann::ordered_json {
        nlohmann::ordered_json t = agent::devices()->target("phone");
        if (t.is_string() && t.get<std::string>().empty()) return nullptr;
        return t;
      },
      .site_key = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .in_chat_context = [] { return false; },
      .in_whatsapp_context = [] { return false; },
  };
}

}  // namespace seams
