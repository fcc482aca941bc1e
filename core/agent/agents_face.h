#pragma once
// What other subsystems call of the screen agents: the PC task, the phone task's take-over of a
// bare acknowledgement, and the phone task paused for the user's answer.
#include <optional>
#include <string>

#include "core/agent/face.h"

namespace seams {

struct ScreenAgents {
  // (goal) -> the PC screen agent's sentence: its report, or the question it paused with.
  Slot<std::string(const std::string& goal)> pc_run;
  // (the user's words, one phone's id) -> the phone agent's question about the screen, or no value.
  Slot<std::optional<std::string>(const std::string& said, const std::string& dev)> vision_fallback;
  // A phone task is paused (and paused less than 180 s ago).
  Slot<bool()> pending;
  // What the paused task waits for: "unlock", "answer", "goal", "confirm", or no value.
  Slot<std::optional<std::string>()> pending_kind;
  // Ends the paused task: "Cancelled, sir.".
  Slot<std::string()> cancel;
  // Hands the user's words to the paused task: its sentence, or no value when it did not take them.
  Slot<std::optional<std::string>(const std::string& said)> resume;
};

// No agent: the PC task says it did nothing, no phone task is paused or taken over.
ScreenAgents screen_agents_stand_ins();
inline Face<ScreenAgents> screen_agents{"agents", screen_agents_stand_ins};

}  // namespace seams
