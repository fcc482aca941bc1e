#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/linux/desktop/desktop_module.h"

namespace platform {

const DesktopModule* desktop_module();  // linux/webview_loader.cpp

namespace {

std::mutex g_mu;
std::function<void(const std::string&, const std::string&)> g_fn;

}  // namespace

bool has_display() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

void message_box(const std::string& caption, const std::string& text) {
  std::function<void(const std::string&, const std::string&)> f;
  {
    std::lock_guard<std::mutex> g(g_mu);
    f = g_fn;
  }
  try {
    if (f) return f(caption, text);
    if (const DesktopModule* m = desktop_module(); m && m->message_box(caption.c_str(), text.c_str())) return;
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
  } catch (const std::exception&) {
    // a message nobody can be shown is dropped: this call never throws
  }
}

void set_message_box(std::function<void(const std::string&, const std::string&)> fn) {
  std::lock_guard<std::mutex> g(g_mu);
  g_fn = std::move(fn);
}

}  // namespace platform
