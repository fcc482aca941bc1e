// The web-view window's presentation and policy, the application-window fallback and the
// terminal that stands in for both on a machine without a display.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/launch_app.h"
#include "settings/paths.h"
#include "app/shell.h"
#include "base/env.h"
#include "base/print.h"
#include "base/process.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/app_window.h"
#include "platform/message_box.h"
#include "platform/signals.h"

namespace vantorix_main {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool _own_origin(const std::string& uri, int port) {
  std::string origin = "http://127.0.0.1:" + std::to_string(port);
  if (uri.compare(0, origin.size(), origin) != 0) return false;
  if (uri.size() == origin.size()) return true;
  char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

platform::Decision on_permission(const std::string& uri, platform::Permission kind) {
  bool mine = _own_origin(uri, _launch.port);
  return mine && kind == platform::Permission::microphone ? platform::Decision::allow : platform::Decision::deny;
}

void _allow_own_mic() {
  platform::WebViewLibrary* lib;
  try {
    lib = &platform::load_webview();
  } catch (const std::exception& e) {
    print::tagged("webview mic", print::describe(e), 160);
    return;
  }
  if (lib->has_permission_handler()) return;
  lib->set_permission_handler(on_permission);
}

void _dark_title_bar(platform::WebViewWindow& win) {
  try {
    for (int look = 1;; ++look) {
      if (win.native_ready()) break;
      if (look == 50) throw std::runtime_error("the native window did not appear after 50 looks");
      std::this_thread::sleep_for(100ms);
    }
    if (!win.set_dark_title_bar()) throw std::runtime_error("the window is gone");
  } catch (const std::exception& e) {
    print::tagged("dark title", print::describe(e), 120);
  }
}

void _fade_splash(const std::shared_ptr<platform::WebViewWindow>& win) {
  try {
    struct Done {
      std::mutex mu;
      std::condition_variable cv;
      bool done = false;
    };
    auto done = std::make_shared<Done>();
    std::thread([win, done] {
      try {
        win->run_script(FADE_SCRIPT);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "[splash fade] %s\n", print::describe(e).c_str());
      }
      std::lock_guard<std::mutex> g(done->mu);
      done->done = true;
      done->cv.notify_all();
    }).detach();
    {
      std::unique_lock<std::mutex> l(done->mu);
      done->cv.wait_for(l, 600ms, [&] { return done->done; });
    }
    std::this_thread::sleep_for(320ms);  // a little longer than the page's 0.28 s fade
  } catch (const std::exception& e) {
    print::tagged("splash fade", print::describe(e), 120);
  }
}

void _message(const std::string& text) {
  try {
    platform::message_box(APP_TITLE, text);
  } catch (const std::exception&) {
    // nowhere to show it: the message is dropped and the caller goes on
  }
}

std::vector<std::string> _browser_candidates() {
  std::vector<std::string> out;
  for (const char* var : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
    out.push_back((fs::path(env::get(var)) / "Microsoft" / "Edge" / "Application" / "msedge.exe").string());
  }
  for (const char* name : {"microsoft-edge", "microsoft-edge-stable", "chromium", "chromium-browser", "google-chrome"})
    if (auto p = process::which(name)) out.push_back(*p);
  return out;
}

WindowEnd _edge_fallback(const std::string& url) {
  std::string browser;
  std::error_code ec;
  for (const auto& c : _browser_candidates()) {
    if (fs::exists(c, ec)) {
      browser = c;
      break;
    }
  }
  if (browser.empty()) {
    _message(NO_BROWSER);
    return WindowEnd::no_browser;
  }
  fs::path profile = paths::data(".edgeapp");
  try {
    launch_app::seed_mic_permission_for(profile, url);
  } catch (const std::exception&) {
    // no microphone pre-grant: the browser asks the user itself
  }
  auto t0 = std::chrono::steady_clock::now();
  auto win = std::make_shared<platform::AppWindow>(
      std::vector<std::string>{browser, "--app=" + url, "--user-data-dir=" + profile.string(), "--no-first-run",
                               "--autoplay-policy=no-user-gesture-required", "--start-maximized"});
  if (!_state.adopt_browser(win)) win->end();  // the shutdown began meanwhile and has passed it by
  platform::AppWindowEnd end = win->wait();
  if (end.ended_by_us || end.status == 0 || std::chrono::steady_clock::now() - t0 > WINDOW_FAILS_WITHIN)
    return WindowEnd::closed;
  // A browser that refuses to run here (as root without its sandbox, say) ends at once: the
  // user is told why, and what is left of it goes before the page is served without a window.
  win->end();
  std::string reason = _browser_reason(end.first_lines);
  print::tagged("window",
                browser + " ended at its start with status " + std::to_string(end.status) +
                    (reason.empty() ? ", writing nothing" : ": " + reason),
                400);
  return WindowEnd::failed;
}

std::string _browser_reason(const std::vector<std::string>& lines) {
  // [pid:tid:date:LEVEL:file(line)] message
  static const re::Pattern LOGGED(R"(^\[[^\]]*:(?:ERROR|FATAL):[^\]]*\]\s*(.*)$)");
  for (const auto& l : lines)
    if (auto m = LOGGED.match(l)) return text::strip(m->group(1));
  for (const auto& l : lines)
    if (std::string s = text::strip(l); !s.empty()) return s;
  return "";
}

void _serve_in_terminal(const std::string& url) {
  print::line(std::string("Vantorix is running at ") + url);
  platform::sleep_until_ended();  // SIGINT and SIGTERM end the process through _shutdown
}

}  // namespace vantorix_main
