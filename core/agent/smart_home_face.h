#pragma once
// What the router and the agent loop call of the smart-home module.
#include <optional>
#include <string>

#include "core/agent/face.h"

namespace seams {

struct SmartHome {
  // The reply to a device command (or to the module's own open lock question), or no value.
  Slot<std::optional<std::string>(const std::string& text)> handle;
  // When the door question now waiting for its yes was asked (0: none waits), and forgetting it.
  Slot<double()> question_at;
  Slot<void()> drop_question;
};

// Takes no command; no question waits.
SmartHome smart_home_stand_ins();
inline Face<SmartHome> smart_home{"smart_home", smart_home_stand_ins};

}  // namespace seams
