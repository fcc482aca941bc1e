#pragma once
#include "core/agent/wiring.h"

namespace live {
// The live conversation's registration: the phone count of the greeting, the self-test's
// probes of the live rules and the count of the live tool declarations.
void wire(wiring::Registry& r);
}  // namespace live
