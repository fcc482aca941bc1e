#pragma once
// What the router calls of the screen, media and device tools.
#include <optional>
#include <string>

#include "core/agent/done.h"
#include "core/agent/face.h"

namespace seams {

struct DeviceTools {
  // (close command, use_last) -> the word of an open PC window it means, or no value.
  Slot<std::optional<std::string>(const std::string& low, bool use_last)> pc_close_target;
  // Taps (phone) or clicks (PC) the element described; done when it was hit.
  Slot<agent::Done(const std::string& what)> click_on_screen;
};

// Finds no window and clicks nothing.
DeviceTools device_tools_stand_ins();
inline Face<DeviceTools> device_tools{"devices", device_tools_stand_ins};

}  // namespace seams
