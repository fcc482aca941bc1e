#include <mutex>
#include <stdexcept>

#include "platform/webview.h"

namespace platform {

WebViewLibrary& load_webkit_gtk();  // linux/webview_gtk.cpp

namespace {
std::mutex g_mu;
std::function<WebViewLibrary&()> g_loader;
}  // namespace

WebViewLibrary& load_webview() {
  std::function<WebViewLibrary&()> f;
  {
    std::lock_guard<std::mutex> g(g_mu);
    f = g_loader;
  }
  if (f) return f();
  return load_webkit_gtk();
}

void set_webview_loader(std::function<WebViewLibrary&()> loader) {
  std::lock_guard<std::mutex> g(g_mu);
  g_loader = std::move(loader);
}

}  // namespace platform
