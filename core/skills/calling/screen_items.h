#pragma once
// Phone screen items as the phone skills look at them (the items themselves come from the
// app-control tools' _phone_items): the item that best fits a spoken description, and whether an
// item is a search field.
#include <optional>
#include <string_view>
#include <vector>

#include "core/screen/screen.h"

namespace calling {

// The item that best fits a description such as 'the search button', or none below the floor.
std::optional<screen::Item> _best_item(const std::vector<screen::Item>& items, std::string_view what);
bool _is_search_box(const screen::Item& item);

}  // namespace calling
