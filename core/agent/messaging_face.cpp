#include "core/agent/messaging_face.h"

#include "core/agent/tables/tools.h"

namespace seams {

Messaging messaging_stand_ins() {
  return {
      .send_to = [](const std::string&, const std::string&, const std::string&) { return std::string(agent::NOT_READY); },
      .press_send = [](const std::string&, const std::string&) {
        return std::pair<bool, std::string>{false, "auto-send is not available"};
      },
      .front_messenger = [] { return std::string(); },
  };
}

}  // namespace seams
