#pragma once
// A picture of the whole primary screen, for the screenshot vision.
#include <cstdint>
#include <vector>

namespace platform {

// Pixels row by row from the top-left corner, three bytes (red, green, blue) each.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// The whole primary screen at its pixel size; throws DesktopError when no display can be grabbed.
Image grab_screen();

}  // namespace platform
