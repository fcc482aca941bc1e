#pragma once
#include "core/agent/wiring.h"

namespace agents {
// Binds vision_task and pc_task, fills the router's four paused-task hooks, the reply guard's
// phone take-over and the hooks through which other subsystems start a phone or a PC task.
void wire(wiring::Registry& r);
}  // namespace agents
