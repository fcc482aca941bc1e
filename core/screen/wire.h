#pragma once
// Screen reading's registration entry: the phone layer reads the app in front through the
// screen reader, and the reader's patterns are compiled at start.
#include "core/agent/wiring.h"

namespace screen {

void wire(wiring::Registry& r);

}  // namespace screen
