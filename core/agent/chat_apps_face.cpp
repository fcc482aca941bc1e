#include "core/agent/chat_apps_face.h"

#include "core/agent/tables/tools.h"

namespace seams {

ChatApps chat_apps_stand_ins() {
  return {
      .parse_app_message = [](const std::string&) -> std::optional<AppMessage> { return std::nullopt; },
      .parse_app_chat = [](const std::string&) -> std::optional<std::pair<std::string, std::string>> {
        return std::nullopt;
      },
      .phone_open_chat = [](const std::string&, const std::string&) { return std::string(agent::NOT_READY); },
      .phone_app_message = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .phone_message_in_app = [](const std::string&, const std::string&, const std::string&,
                                 bool) { return std::string(agent::NOT_READY); },
  };
}

}  // namespace seams
