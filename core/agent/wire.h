#pragma once
// The core frame's registration entry: the grammar's probes and the tables and patterns built
// at start-up. The frame binds no tool of its own; the table's stand-ins stay until their
// subsystems bind them.
#include "core/agent/wiring.h"

namespace agent {

void wire(wiring::Registry& r);

}  // namespace agent
