#include "platform/linux/desktop/gtk_host.h"

#include <gtk/gtk.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>


namespace platform::gtk {
namespace {

std::mutex g_mu;
bool g_tried = false;
bool g_ok = false;
std::thread::id g_owner;
std::atomic<bool> g_loop{false};

gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  delete fn;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool ready() {
  std::lock_guard<std::mutex> g(g_mu);
  if (!g_tried) {
    g_tried = true;
    g_ok = gtk_init_check(nullptr, nullptr);
    g_owner = std::this_thread::get_id();
  }
  if (!g_ok) return false;
  return g_owner == std::this_thread::get_id() || g_loop.load();
}

void set_loop_running(bool running) { g_loop.store(running); }

void post(std::function<void()> fn) {
  g_main_context_invoke(nullptr, run_posted, new std::function<void()>(std::move(fn)));
}

bool run_and_wait(const std::function<void()>& fn) {
  if (!ready()) return false;
  bool here;
  {
    std::lock_guard<std::mutex> g(g_mu);
    here = g_owner == std::this_thread::get_id();
  }
  if (here) {
    fn();
    return true;
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  post([&] {
    fn();
    std::lock_guard<std::mutex> g(m);
    done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> l(m);
  cv.wait(l, [&] { return done; });
  return true;
}

}  // namespace platform::gtk
