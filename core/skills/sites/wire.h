#pragma once
#include "core/agent/wiring.h"

namespace site_builder {
void wire(wiring::Registry& r);
}  // namespace site_builder
