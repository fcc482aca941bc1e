#pragma once
#include "core/agent/wiring.h"

namespace ai_call {

// Compiles the call's patterns at start.
void wire(wiring::Registry& r);

}  // namespace ai_call
