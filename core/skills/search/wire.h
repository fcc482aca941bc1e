#pragma once
// The in-app search's registration entry: the phone search and close-all tools, and the search
// helpers the router, phone mode, media and find-in-app call.
#include "core/agent/wiring.h"

namespace search {

void wire(wiring::Registry& r);

}  // namespace search
