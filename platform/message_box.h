#pragma once
// A message for the user that needs no window of ours: a dialog when a desktop is at hand,
// else the text on standard error. Returns when the user has closed it; never throws.
#include <functional>
#include <string>

namespace platform {

void message_box(const std::string& caption, const std::string& text);
// Replaces message_box (tests); an empty function restores the real one.
void set_message_box(std::function<void(const std::string& caption, const std::string& text)> fn);

// True when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool has_display();

}  // namespace platform
