#include "core/agent/app_control_face.h"

#include "core/agent/neighbours.h"
#include "core/agent/tables/tools.h"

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
      .phone_type_text = [](const std::string&, const std::string&) {
        return agent::Done{false, std::string(agent::NOT_READY)};
      },
      .open_url = [](const std::string&, const std::string&) {
        return UrlOpened{false, false, std::string(agent::NOT_READY)};
      },
  };
}

}  // namespace seams
