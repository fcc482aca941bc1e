#pragma once
// The agent loop's registration entry: the tool table and the loop's patterns, built at
// start-up. The loop binds no tool of its own; the table's stand-ins stay until their
// subsystems bind them.
#include "core/agent/wiring.h"

namespace agent {

void wire(wiring::Registry& r);

}  // namespace agent
