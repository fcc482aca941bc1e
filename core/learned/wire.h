#pragma once
// Learned routines, numbered choices and the trace log: their registration entry.
#include "core/agent/wiring.h"

namespace learned {

void wire(wiring::Registry& r);

}  // namespace learned
