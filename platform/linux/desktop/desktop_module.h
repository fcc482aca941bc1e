#pragma once
// The desktop module: the WebKitGTK window and the GTK dialog live in a shared library of their
// own that is loaded only when a display is at hand, so a headless start never pays for
// loading GTK and WebKit.
#include "platform/webview.h"

namespace platform {

struct DesktopModule {
  WebViewLibrary& (*webview)();  // throws std::runtime_error when GTK cannot open the display
  bool (*message_box)(const char* caption, const char* text);  // false: no dialog could be shown
};

}  // namespace platform

// The one symbol the module exports.
extern "C" const platform::DesktopModule* vtx_desktop_module();
