#pragma once
#include "core/agent/wiring.h"

namespace smarthome {
void wire(wiring::Registry& r);
}  // namespace smarthome
