#pragma once
#include "core/agent/wiring.h"

namespace calling {

// Binds the calling tools and installs the calling face, with the self-test probes of the two
// call parsers.
void wire(wiring::Registry& r);

}  // namespace calling
