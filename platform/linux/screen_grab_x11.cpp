// The screen picture through X11: one image of the root window of the default screen.
#include "platform/screen_grab.h"

#include <cstdlib>

#include "platform/desktop.h"

#ifdef VTX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform {

#ifdef VTX_HAVE_X11
namespace {

// The position of a colour mask's lowest bit and its width, to turn any visual into 8-bit channels.
struct Channel {
  int shift = 0;
  unsigned long max = 0;
  explicit Channel(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1ul)) {
      mask >>= 1;
      ++shift;
    }
    max = mask;
  }
  std::uint8_t of(unsigned long pixel) const {
    if (!max) return 0;
    return static_cast<std::uint8_t>(((pixel >> shift) & max) * 255ul / max);
  }
};

}  // namespace

Image grab_screen() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) throw DesktopError("no display to grab");
  Display* d = XOpenDisplay(nullptr);
  if (!d) throw DesktopError("the display could not be opened");
  int screen = DefaultScreen(d);
  int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  // The root window is always viewable, so a whole-root grab cannot fail with BadMatch.
  XImage* xi = XGetImage(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                         AllPlanes, ZPixmap);
  if (!xi) {
    XCloseDisplay(d);
    throw DesktopError("the screen could not be grabbed");
  }
  Image img;
  img.width = w;
  img.height = h;
  img.rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  Channel r(xi->red_mask), g(xi->green_mask), b(xi->blue_mask);
  size_t o = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned long p = XGetPixel(xi, x, y);
      img.rgb[o++] = r.of(p);
      img.rgb[o++] = g.of(p);
      img.rgb[o++] = b.of(p);
    }
  XDestroyImage(xi);
  XCloseDisplay(d);
  return img;
}
#else
Image grab_screen() { throw DesktopError("this build has no screen grab"); }
#endif

}  // namespace platform
