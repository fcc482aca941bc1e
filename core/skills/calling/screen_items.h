#pragma once
// The current phone's screen as the phone skills look at it: its items, the item that best fits
// a spoken description, and whether an item is a search field.
#include <optional>
#include <string_view>
#include <vector>

#include "core/screen/screen.h"

namespace calling {

// The items on the current phone's screen, read afresh; empty when nothing can be read (never throws).
std::vector<screen::Item> _phone_items();
// The item that best fits a description such as 'the search button', or none below the floor.
std::optional<screen::Item> _best_item(const std::vector<screen::Item>& items, std::string_view what);
bool _is_search_box(const screen::Item& item);

}  // namespace calling
