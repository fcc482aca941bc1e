/*
 * Finds the desktop module at run time and hands out its web-view library. load_webview first asks
 * a replacement loader, if one is set; otherwise it needs a display and then the module, which
 * loaded() opens once and shares with desktop_module. A failed load is kept with its error text
 * and not tried again.
 */
#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

#include "platform/dirs.h"
#include "platform/linux/desktop/desktop_module.h"
#include "platform/message_box.h"
#include "platform/webview.h"

#ifndef VTX_DESKTOP_MODULE_BUILT
#define VTX_DESKTOP_MODULE_BUILT ""
#endif

namespace platform {

namespace {
std::mutex loader_mu;
std::function<WebViewLibrary&()> g_loader;

struct Loaded {
  const DesktopModule* module = nullptr;
  std::string error;
};

// Beside the program first (the packaged layout), then where this build made it.
const Loaded& loaded() {
  static Loaded l;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string tried;
    for (std::string path : {(executable_dir() / "libvtx_desktop.so").string(), std::string(VTX_DESKTOP_MODULE_BUILT)}) {
      if (path.empty()) continue;
      // RTLD_NOW makes an unresolved symbol fail here, where the next path can still be tried, not
      // at a later call. The handle of the module in use stays open, since its code lives there.
      void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!h) {
        tried += std::string(tried.empty() ? "" : "; ") + ::dlerror();
        continue;
      }
      auto entry = reinterpret_cast<const DesktopModule* (*)()>(::dlsym(h, "vtx_desktop_module"));
      if (entry && (l.module = entry())) return;
      tried += "; " + path + " has no desktop entry";
    }
    l.error = tried.empty() ? "this build has no web-view (WebKitGTK)" : tried;
  });
  return l;
}

}  // namespace

const DesktopModule* desktop_module() {
  if (!has_display()) return nullptr;
  return loaded().module;
}

WebViewLibrary& load_webview() {
  std::function<WebViewLibrary&()> f;
  {
    std::lock_guard<std::mutex> g(loader_mu);
    f = g_loader;
  }
  // Called after the lock is released, so a loader may itself call set_webview_loader without a
  // deadlock.
  if (f) return f();
  if (!has_display()) throw std::runtime_error("no display to show a window on");
  const Loaded& l = loaded();
  if (!l.module) throw std::runtime_error("the web-view could not be loaded: " + l.error);
  return l.module->webview();
}

void set_webview_loader(std::function<WebViewLibrary&()> loader) {
  std::lock_guard<std::mutex> g(loader_mu);
  g_loader = std::move(loader);
}

}  // namespace platform
