#pragma once
#include "core/agent/wiring.h"

namespace cart {
// Binds shop_add_to_cart.
void wire(wiring::Registry& r);
}  // namespace cart
