#pragma once
#include "core/agent/wiring.h"

namespace calling {

// Binds the calling tools, fills the grammar's and the router's phone-contact slots and the
// self-test probes of the two call parsers.
void wire(wiring::Registry& r);

}  // namespace calling
