#pragma once
#include "core/agent/wiring.h"

namespace services {
// Puts the screen-recorder client behind the recording tool's PC hooks and the search
// browser behind the web answers' live search.
void wire(wiring::Registry& r);
}  // namespace services
