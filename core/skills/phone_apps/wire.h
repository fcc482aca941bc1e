#pragma once
#include "core/agent/wiring.h"

namespace phone_apps {
void wire(wiring::Registry& r);
}  // namespace phone_apps
