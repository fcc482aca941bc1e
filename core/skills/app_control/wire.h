#pragma once
#include "core/agent/wiring.h"

namespace app_control {
// Binds the app-control tools into TOOLS, fills the router's site-key slot and the phone-target
// hook, puts the least of the neighbours not built yet behind their empty hooks, and fills the
// self-test's site probes.
void wire(wiring::Registry& r);
}  // namespace app_control
