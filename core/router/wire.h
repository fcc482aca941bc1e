#pragma once
#include "core/agent/wiring.h"

namespace router {

// Puts the router into the agent loop's router slot and warms its patterns.
void wire(wiring::Registry& r);

}  // namespace router
