#pragma once
#include "core/agent/wiring.h"

namespace app_control {
// Binds the app-control tools into TOOLS, fills the router's site-key slot, the phone-target hook
// and the chat-context tests, and fills the self-test's site probes.
void wire(wiring::Registry& r);
}  // namespace app_control
