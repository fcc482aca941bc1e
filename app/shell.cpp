// Start-up, the single-instance guard, the port, the server thread, restart and shutdown.
#include "app/shell.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "app/wiring.h"
#include "settings/config.h"
#include "settings/paths.h"
#include "base/print.h"
#include "base/process.h"
#include "base/text.h"
#include "core/agents/pc_agent.h"
#include "core/bridge/bridge.h"
#include "core/phones/phones.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/loopback.h"
#include "platform/message_box.h"
#include "platform/output.h"
#include "platform/signals.h"
#include "platform/thread_name.h"
#include "server/panel_routes.h"
#include "server/serve.h"
#include "server/server.h"

namespace vantorix_main {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

State _state;
Launch _launch;

std::shared_ptr<server::Server> State::get_server() {
  std::lock_guard<std::mutex> g(mu_);
  return server_;
}
void State::set_server(std::shared_ptr<server::Server> s) {
  std::lock_guard<std::mutex> g(mu_);
  server_ = std::move(s);
}
std::shared_ptr<platform::WebViewWindow> State::get_window() {
  std::lock_guard<std::mutex> g(mu_);
  return window_;
}
void State::set_window(std::shared_ptr<platform::WebViewWindow> w) {
  std::lock_guard<std::mutex> g(mu_);
  window_ = std::move(w);
}
bool State::adopt_browser(std::shared_ptr<platform::AppWindow> b) {
  std::lock_guard<std::mutex> g(mu_);
  if (shutting_down_) return false;
  browser_ = std::move(b);
  return true;
}
std::shared_ptr<platform::AppWindow> State::take_browser_for_shutdown() {
  std::lock_guard<std::mutex> g(mu_);
  shutting_down_ = true;
  return browser_;
}

namespace {

bool g_log_redirected = false;

// SIGINT and SIGTERM, on the watcher's thread.
void watch_signals() {
  platform::watch_stop_requests([seen = 0]() mutable {
    // A window closes like the user closed it, so the main thread shuts down; without one
    // (or at the second signal) this thread does it.
    auto win = _state.get_window();
    if (win && seen++ == 0) {
      try {
        win->close();
        return;
      } catch (...) {
        // a window that cannot be closed: this thread shuts down instead
      }
    }
    _shutdown();
  });
}

void name_thread(const char* name) { platform::name_this_thread(name); }

bool has_arg(const std::vector<std::string>& args, std::string_view a) {
  return std::find(args.begin(), args.end(), a) != args.end();
}

// The terminal, or a browser's application window, stands in for the web-view window.
[[noreturn]] void open_fallback(const std::string& url) {
  if (!platform::has_display()) _serve_in_terminal(url);
  switch (_edge_fallback(url)) {
    case WindowEnd::failed:
      _serve_in_terminal(url);
    case WindowEnd::no_browser:
      if (platform::has_console()) _serve_in_terminal(url);
      break;
    case WindowEnd::closed:
      break;
  }
  _shutdown();
}

[[noreturn]] void app_window_mode() {
  if (!_start_server(_launch.port, _launch.token)) {
    _message(START_FAILED);
    _shutdown();
  }
  open_fallback(_launch.url);
}

}  // namespace

// ---------------------------------------------------------------------------- start-up

std::string _make_token() {
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no secure random bytes for the session token");
  static constexpr char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned bits = 0;
  int nbits = 0;
  for (unsigned char c : raw) {
    bits = (bits << 8) | c;
    nbits += 8;
    while (nbits >= 6) {
      nbits -= 6;
      out += abc[(bits >> nbits) & 63];
    }
  }
  if (nbits > 0) out += abc[(bits << (6 - nbits)) & 63];
  return out;
}

std::string page_address(int port, const std::string& token) {
  return "http://127.0.0.1:" + std::to_string(port) + "/?k=" + token;
}

void _quiet_stdio() {
  if (platform::has_console()) return;
  // The log can hold the page address with its session token: this user's eyes only (the
  // platform makes it so). Emptied only once this process knows it is the one instance
  // (_empty_log): a second start must not wipe the running instance's log.
  fs::path log;
  try {
    paths::load();
    log = paths::data("vantorix.log");
  } catch (const std::exception&) {
    log.clear();  // no data folder: the output goes to the null device
  }
  g_log_redirected = platform::redirect_output(log);
}

void _empty_log() {
  if (g_log_redirected) platform::empty_output_file();
}

int main_(const std::vector<std::string>& args) {
  // The self-test comes before everything else.
  if (args.size() >= 2 && args[0] == "--selftest") _selftest(args[1]);

  // The restart flag, and no program started later inherits it.
  const char* wp = std::getenv("VANTORIX_WAIT_PORT");
  bool restarted = wp && std::string_view(wp) == "1";
  ::unsetenv("VANTORIX_WAIT_PORT");

  // Output, one instance.
  _quiet_stdio();
  if (!_single_instance(restarted)) return 0;
  _empty_log();
  platform::ignore_broken_pipe();  // a closed reader must not end us
  watch_signals();

  // Token, port, page address.
  _launch.token = _make_token();
  _launch.port = _pick_port(restarted);
  _launch.url = page_address(_launch.port, _launch.token);

  // The web-view library; without it (or asked to) a browser's application window.
  platform::WebViewLibrary* lib = nullptr;
  if (!has_arg(args, "--edge")) {
    try {
      lib = &platform::load_webview();
    } catch (const std::exception&) {
      lib = nullptr;
    }
  }
  if (!lib) app_window_mode();

  // Window mode.
  paths::load();
  if (!std::getenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"))
    ::setenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--autoplay-policy=no-user-gesture-required", 1);
  _allow_own_mic();
  platform::WindowSettings ws;
  ws.title = APP_TITLE;
  ws.html = SPLASH;
  auto win = lib->make_window(ws);
  _state.set_window(win);
  platform::StartSettings ss;
  ss.on_start = [] {
    name_thread("vantorix-boot");
    try {
      boot();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", print::describe(e).c_str());
    } catch (...) {
      std::fprintf(stderr, "unknown failure in start-up\n");
    }
  };
  ss.debug = false;
  ss.private_mode = false;
  ss.storage_dir = paths::data(".webview");
  try {
    win->start(ss);
  } catch (const std::exception& e) {
    // No web-view after all: the application window, with the one server.
    print::tagged("webview", print::describe(e), 200);
    _state.set_window(nullptr);  // a restart must not wait for a window that never was
    if (!_state.get_server()) _start_server(_launch.port, _launch.token);
    open_fallback(_launch.url);
  }
  // The window has closed (the user, a signal or a restart): shut down.
  _shutdown();
}

void boot() {
  auto win = _state.get_window();
  if (!win) return;
  _dark_title_bar(*win);
  if (!_start_server(_launch.port, _launch.token)) {
    _message(START_FAILED);
    win->close();
    return;
  }
  _fade_splash(win);
  win->load_url(_launch.url);
}

// ---------------------------------------------------------------- single instance and port

bool _single_instance(bool wait, bool focus, int wait_ms) {
  auto m = platform::open_instance_mutex(MUTEX_NAME);
  using S = platform::InstanceMutex::State;
  switch (m->state()) {
    case S::owned:
      _state.mutex = std::move(m);
      return true;
    case S::unavailable:
      return true;  // no lock can be made at all: run as the only instance
    case S::held_elsewhere:
      break;
  }
  if (wait) {
    if (m->wait(std::chrono::milliseconds(static_cast<uint32_t>(wait_ms)))) {
      _state.mutex = std::move(m);
      return true;
    }
    return false;
  }
  if (focus) platform::raise_window(APP_TITLE);
  return false;
}

bool _port_free(int port) { return platform::loopback_port_free(port); }

int _pick_port(bool wait) {
  auto deadline = std::chrono::steady_clock::now() + (wait ? 20s : 0s);
  for (;;) {
    if (_port_free(PREFERRED_PORT)) return PREFERRED_PORT;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(300ms);
  }
  return platform::pick_loopback_port();
}

// ---------------------------------------------------------- server thread, restart, shutdown

bool _start_server(int port, const std::string& token) {
  vantorix_main::wire_program();  // every subsystem's tools are bound before the first request
  pc_agent::set_page_port(port);
  server::Module& m = server::load();
  m.ctx.set_session(token);
  server::RESTART_FN = [] { _restart(); };
  auto http = std::make_shared<server::Server>(m.app);
  _state.set_server(http);
  // The thread says when its start has returned, so the wait ends as soon as the server serves
  // instead of at the next 50 ms tick; the bound stays 300 polls of 50 ms.
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  std::thread([http, port, done] {
    name_thread("vantorix-server");
    server::ServeOptions o;
    o.host = "127.0.0.1";
    o.port = static_cast<unsigned short>(port);
    try {
      if (SERVE_FN) SERVE_FN(*http, o);
      else http->start(o);
    } catch (const std::exception& e) {
      // It never reports started; the caller's wait runs out.
      print::tagged("server", print::describe(e), 200);
    }
    std::lock_guard<std::mutex> g(done->mu);
    done->done = true;
    done->cv.notify_all();
  }).detach();
  for (int i = 0; i < 300; ++i) {
    if (http->started()) {
      _start_static_listener(m.ctx);
      return true;
    }
    std::unique_lock<std::mutex> l(done->mu);
    done->cv.wait_for(l, 50ms, [&] { return done->done && http->started(); });
  }
  return false;
}

void _start_static_listener(const server::Context& ctx) {
  try {
    (void)server::start_static_listener(ctx);
  } catch (const std::exception& e) {
    // The assistant runs on; only the links to built sites and the installer go unanswered.
    print::tagged("sites", print::describe(e), 200);
  }
}

void _restart() {
  std::this_thread::sleep_for(600ms);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  process::DetachOptions o;
  o.env.emplace("VANTORIX_WAIT_PORT", "1");
  std::string err;
  if (ec || !process::start_detached({exe.string()}, o, &err)) {
    // This instance keeps running, as if no restart had been asked for.
    print::tagged("restart", "the new copy could not start: " + (ec ? ec.message() : err), 200);
    return;
  }
  _state.restart.store(true);
  if (auto win = _state.get_window()) {
    try {
      win->close();
      return;
    } catch (const std::exception&) {
      // a window that cannot be closed: shut down from here instead
    }
  }
  _shutdown();
}

void _shutdown() {
  // A signal, a restart and the window's end may each get here: the first one ends the process.
  static std::atomic<bool> begun{false};
  if (begun.exchange(true)) platform::sleep_until_ended();
  // The browser's window goes with us, and before we end: a restarted copy's browser must find
  // the profile free, or it would hand its page to this one's and end at once.
  if (auto b = _state.take_browser_for_shutdown()) b->end();
  if (auto s = _state.get_server()) s->request_exit();
  server::stop_static_listener();
  try {
    if (bridge::BridgeServer* b = bridge::server()) b->stop();
  } catch (const std::exception&) {
    // a bridge that cannot stop ends with the process anyway
  }
  try {
    const std::string& adb = phones::ADB();
    std::error_code ec;
    if (fs::is_regular_file(adb, ec)) {
      process::Options o;
      o.timeout = 5s;
      for (const auto& [k, v] : phones::adb_env()) o.env[k] = v;
      (void)process::run({adb, "kill-server"}, o);
    }
  } catch (const std::exception&) {
    // no ADB tool to ask: its server, if any, is left running
  }
  std::this_thread::sleep_for(400ms);
  std::fflush(nullptr);
  if (EXIT_FN) EXIT_FN(0);
  platform::end_process(0);
}

}  // namespace vantorix_main
