#pragma once
#include "core/agent/wiring.h"

namespace device_tools {
// Binds the screen, media, recording, PC message and closing tools into TOOLS.
void wire(wiring::Registry& r);
}  // namespace device_tools
