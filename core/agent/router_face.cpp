#include "core/agent/router_face.h"

#include "base/text.h"
#include "core/agent/frame.h"

namespace seams {

Router router_stand_ins() {
  return {
      .fast_route = [](const std::string& text) -> std::optional<std::string> {
        agent::_current.update(nlohmann::ordered_json{
            {"text", text}, {"question", false}, {"tool_ran", false}, {"confirmed_name", nullptr}, {"live", false}});
        agent::_turn.set("n", static_cast<long long>(agent::_turn.get_num("n")) + 1);
        return std::nullopt;
      },
      .note_reply = [](const std::string& reply) {
        agent::_turn.set("asked", text::endswith(text::rstrip(reply), "?"));
      },
  };
}

}  // namespace seams
