// What is on the current phone's screen, through the screen reader.
#include "base/print.h"
#include "core/skills/app_control/app_control.h"

namespace app_control {

std::vector<screen::Item> _phone_items() {
  json target = _phone_target("");
  std::string serial;
  if (target.is_string()) serial = target.get<std::string>();
  else if (target.is_array() && !target.empty() && target[0].is_string()) serial = target[0].get<std::string>();
  std::vector<screen::Item> items = screen::read("phone", serial);
  if (items.empty()) {
    std::string why = screen::last_error();
    if (!why.empty()) print::tagged("phone ki screen nahi padhi", why, 160);
  }
  return items;
}

}  // namespace app_control
