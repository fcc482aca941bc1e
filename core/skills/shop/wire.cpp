#include "core/skills/shop/wire.h"

#include "core/skills/shop/cart.h"

namespace cart {

void wire(wiring::Registry& r) {
  r.tool("shop_add_to_cart", [](const json& a) { return shop_add_to_cart(agent::text_arg(a, "product")); });
}

}  // namespace cart
