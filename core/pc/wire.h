#pragma once
#include "core/agent/wiring.h"

namespace pc {
// Binds the PC tools into TOOLS and fills the self-test's PC probe.
void wire(wiring::Registry& r);
}  // namespace pc
