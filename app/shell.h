#pragma once
// The program's entry: start-up in a fixed order, one instance per user, the server thread,
// the window (or a browser's application window, or the terminal), restart and shutdown, and
// the self-test with its logic probes.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "settings/ssl_roots.h"
#include "platform/app_window.h"
#include "platform/single_instance.h"
#include "platform/webview.h"

namespace server {
class Server;
class Context;
struct ServeOptions;
}  // namespace server

namespace vantorix_main {

inline constexpr const char* APP_TITLE = "Vantorix";
inline constexpr int PREFERRED_PORT = 47861;
inline constexpr const char* MUTEX_NAME = "Local\\VantorixApp.SingleInstance";
extern const std::string SPLASH;

inline constexpr const char* START_FAILED = "Vantorix could not start. Please restart your PC and try again.";
inline constexpr const char* NO_BROWSER =
    "Vantorix needs Microsoft Edge WebView2. Install it from https://developer.microsoft.com/edge/webview2"
    " and open Vantorix again.";
inline constexpr const char* FADE_SCRIPT = "document.documentElement.className='bye'";

// The instance record: one per process. Read and written from several threads, so guarded.
struct State {
  std::shared_ptr<server::Server> get_server();
  void set_server(std::shared_ptr<server::Server> s);
  std::shared_ptr<platform::WebViewWindow> get_window();
  void set_window(std::shared_ptr<platform::WebViewWindow> w);
  // The browser's application window while it runs. False when the shutdown has begun: the
  // caller ends it then, since the shutdown will not.
  bool adopt_browser(std::shared_ptr<platform::AppWindow> b);
  // Marks the shutdown as begun; the browser's window, to be ended with the program.
  std::shared_ptr<platform::AppWindow> take_browser_for_shutdown();
  std::atomic<bool> restart{false};
  std::unique_ptr<platform::InstanceMutex> mutex;  // main thread only, before other threads

 private:
  std::mutex mu_;
  std::shared_ptr<server::Server> server_;
  std::shared_ptr<platform::WebViewWindow> window_;
  std::shared_ptr<platform::AppWindow> browser_;
  bool shutting_down_ = false;
};
extern State _state;

// What main makes and boot uses.
struct Launch {
  int port = 0;
  std::string token;
  std::string url;
};
extern Launch _launch;

// ---- start-up
// The whole start-up; returns only when another instance runs (0). Every other road ends the
// process inside the self-test or _shutdown.
int main_(const std::vector<std::string>& args);
void boot();
void _quiet_stdio();
// Empties the log file that _quiet_stdio opened (writes append, so they start again at 0).
void _empty_log();
std::string _make_token();  // 32 random bytes, URL-safe base64 without "=" (43 characters)
std::string page_address(int port, const std::string& token);

// ---- single instance and port
bool _single_instance(bool wait, bool focus = true, int wait_ms = 25000);
bool _port_free(int port);
int _pick_port(bool wait);

// ---- server thread, restart and shutdown
bool _start_server(int port, const std::string& token);
// The static listener for built sites and the companion installer; a failure is printed.
void _start_static_listener(const server::Context& ctx);
void _restart();
[[noreturn]] void _shutdown();
// The ADB tool and the port of its private server, as the phones component finds them.

// ---- window
void _allow_own_mic();
// The permission rule: the microphone for the program's own page only.
platform::Decision on_permission(const std::string& uri, platform::Permission kind);
// True when `uri` is a page of exactly http://127.0.0.1:<port>.
bool _own_origin(const std::string& uri, int port);
void _dark_title_bar(platform::WebViewWindow& win);
void _fade_splash(const std::shared_ptr<platform::WebViewWindow>& win);
void _message(const std::string& text);

// ---- application-window fallback and the terminal
// The browsers tried: the Edge candidates built from ProgramFiles(x86), ProgramFiles and
// LOCALAPPDATA, then Edge, Chromium and Chrome found on PATH.
std::vector<std::string> _browser_candidates();
enum class WindowEnd {
  no_browser,  // none found; the message has been shown
  closed,      // the window was open and has ended (the user, or our own shutdown)
  failed,      // the browser ended at its start with a failure; its reason has been printed
};
// A browser that ends with a failure this soon after its start never showed the window.
inline constexpr std::chrono::seconds WINDOW_FAILS_WITHIN{10};
// Opens the page in a browser's application window and returns when that browser has ended.
WindowEnd _edge_fallback(const std::string& url);
// The reason to print from a browser's first lines: its first error in Chromium's log form
// (the message alone), else its first line that is not blank; "" when it wrote nothing.
std::string _browser_reason(const std::vector<std::string>& lines);
// Prints the page address and serves until SIGINT or SIGTERM end the process.
[[noreturn]] void _serve_in_terminal(const std::string& url);

// ---- self-test
[[noreturn]] void _selftest(const std::string& out_path);
// The report without writing it or ending the process.
json _selftest_report();
json _logic_probes();
// "<Kind>(<message as a quoted text>)" cut to 200 characters.
std::string _failure_text(const std::exception& e);

// ---- hooks (tests)
inline std::function<void(int)> EXIT_FN;  // ends the process; platform::end_process when empty
// Starts the web server on its thread; Server::start when empty.
inline std::function<void(server::Server&, const server::ServeOptions&)> SERVE_FN;

}  // namespace vantorix_main
