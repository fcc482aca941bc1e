#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifdef VTX_HAVE_GTK
#include <gtk/gtk.h>

#include "platform/linux/gtk_host.h"
#endif

namespace platform {
namespace {

std::mutex g_mu;
std::function<void(const std::string&, const std::string&)> g_fn;

void to_stderr(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

#ifdef VTX_HAVE_GTK
bool gtk_dialog(const std::string& caption, const std::string& text) {
  return gtk::run_and_wait([&] {
    GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                          text.c_str());
    gtk_window_set_title(GTK_WINDOW(d), caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
    gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    while (gtk_events_pending()) gtk_main_iteration();
  });
}
#endif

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
#ifdef VTX_HAVE_GTK
    if (has_display() && gtk_dialog(caption, text)) return;
#endif
    to_stderr(caption, text);
  } catch (...) {
  }
}

void set_message_box(std::function<void(const std::string&, const std::string&)> fn) {
  std::lock_guard<std::mutex> g(g_mu);
  g_fn = std::move(fn);
}

}  // namespace platform
