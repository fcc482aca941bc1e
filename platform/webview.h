#pragma once
// The web-view window: a desktop window whose whole content is a web page, with the handful of
// operations the start-up needs. On Linux it is WebKitGTK, when the build has it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct WindowSettings {
  std::string title;
  std::string html;  // inline content shown from the start (no address, no file)
  int width = 1440;
  int height = 900;
  int min_width = 960;
  int min_height = 600;
  std::string background = "#03050a";
  bool text_select = true;
  bool maximized = true;
};

struct StartSettings {
  std::function<void()> on_start;  // run once, on a thread of its own, once the loop runs
  bool debug = false;              // developer tools
  bool private_mode = false;       // false: cookies, storage and permissions persist
  std::filesystem::path storage_dir;
};

enum class Permission { microphone, camera, geolocation, notifications, other };
enum class Decision { allow, deny };
// Decides one permission request of a page: its address and what it asks for.
using PermissionFn = std::function<Decision(const std::string& uri, Permission kind)>;

class WebViewWindow {
 public:
  virtual ~WebViewWindow() = default;
  // Shows the window and runs its loop on the calling thread until the window is closed.
  // Throws std::runtime_error when the web-view cannot be brought up; on_start has not run then.
  virtual void start(const StartSettings& settings) = 0;
  // The native top-level window exists (it appears some time after on_start has begun).
  virtual bool native_ready() const = 0;
  // Asks the desktop for the dark variant of the frame; false when the window is gone.
  virtual bool set_dark_title_bar() = 0;
  // Runs a script in the page shown, without waiting for its result (any thread).
  virtual void run_script(const std::string& js) = 0;
  // Loads an address (any thread).
  virtual void load_url(const std::string& url) = 0;
  // Closes the window, which ends start() (any thread; again is harmless).
  virtual void close() = 0;
};

class WebViewLibrary {
 public:
  virtual ~WebViewLibrary() = default;
  // The rule for the permission requests of every window made after this call.
  virtual void set_permission_handler(PermissionFn fn) = 0;
  virtual bool has_permission_handler() const = 0;
  // Makes a window from the settings without showing it.
  virtual std::shared_ptr<WebViewWindow> make_window(const WindowSettings& settings) = 0;
};

// Loads the web-view library for use on the calling thread, which must be the one that will
// start windows. Throws std::runtime_error when it cannot run here (not in this build, no
// display).
WebViewLibrary& load_webview();
// Replaces the loader (tests); an empty function restores the real one.
void set_webview_loader(std::function<WebViewLibrary&()> loader);

}  // namespace platform
