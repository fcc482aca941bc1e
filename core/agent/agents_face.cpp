#include "core/agent/agents_face.h"

namespace seams {

ScreenAgents screen_agents_stand_ins() {
  return {
      .pc_run = [](const std::string&) -> std::string {
        return "The PC screen agent is not there, sir -- I did nothing on the PC.";
      },
      .vision_fallback = [](const std::string&, const std::string&) -> std::optional<std::string> {
        return std::nullopt;
      },
      .pending = [] { return false; },
      .pending_kind = [] { return std::optional<std::string>(); },
      .cancel = [] { return std::string("Cancelled, sir."); },
      .resume = [](const std::string&) { return std::optional<std::string>(); },
  };
}

}  // namespace seams
