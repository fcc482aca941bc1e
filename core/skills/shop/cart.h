#pragma once
// Adding one product to the cart of an Amazon or Flipkart page open in the assistant's own
// Chrome, over the DevTools protocol: the shop tab is picked, the product found on the open page
// (or opened from a results page in the same tab), its Add to Cart button pressed, one
// protection-plan offer dismissed, and success claimed only when the page shows the cart changed.
// Nothing here buys, pays or orders.
#include <functional>
#include <string>
#include <vector>

namespace cart {

// The pause before every poll of the page, in seconds.
inline constexpr double SHOP_WAIT = 1.0;
// Pauses (tests record them instead).
inline std::function<void(double)> SLEEP_FN;

extern const char* const SHOP_BTN_JS;
extern const char* const SHOP_FIND_JS;
extern const char* const SHOP_STATE_JS;
extern const char* const SHOP_NO_THANKS_JS;

// The words a product link or title must hold, at least one.
std::vector<std::string> _match_words(const std::string& query);
std::string shop_add_to_cart(const std::string& product);

}  // namespace cart
