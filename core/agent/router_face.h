#pragma once
// What the agent loop calls of the spoken-command router: one work-mode turn routed, and the
// note of whether a reply asked something.
#include <optional>
#include <string>

#include "core/agent/face.h"

namespace seams {

struct Router {
  // Starts the turn (fills agent::_current for the utterance) and tries the rules: the reply of
  // the one skill it ran (possibly empty), or no value when no rule took the utterance.
  Slot<std::optional<std::string>(const std::string& text)> fast_route;
  // Records whether a work-mode reply asked the user something.
  Slot<void(const std::string& reply)> note_reply;
};

// Starts the turn and takes nothing, so the model answers; a reply ending in "?" counts as a
// question.
Router router_stand_ins();
inline Face<Router> router{"router", router_stand_ins};

}  // namespace seams
