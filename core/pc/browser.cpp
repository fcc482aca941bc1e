// Web pages in a browser window or in the assistant's Chrome, tabs, and the browser-window
// choices of the closing operations.
//
// This desktop's Chrome is often Chromium, whose windows end in "Chromium": it carries the
// browser marks of Chrome everywhere Chrome's do.
#include <filesystem>
#include <mutex>

#include "base/trace.h"
#include "base/print.h"
#include "base/process.h"
#include "base/pyprint.h"
#include "base/text.h"
#include "core/pc/keys.h"
#include "core/pc/desk.h"
#include "core/pc/pc.h"
#include "platform/programs.h"
#include "settings/config.h"
#include "settings/paths.h"

namespace pc {

namespace fs = std::filesystem;

const std::vector<std::string> BROWSER_NAMES = {"chrome", "google chrome", "browser", "edge",
                                                 "msedge", "brave",         "firefox", "opera"};
const std::vector<std::string> TAB_BROWSERS = {"google chrome", "chrome", "chromium", "microsoft edge",
                                                "edge",          "firefox", "brave",   "opera"};

namespace {

bool exists(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

std::vector<std::string> kind_marks(std::string_view kind) {
  std::string k = text::lower(kind);
  if (k == "chrome") return {"chrome", "chromium"};
  if (k == "edge" || k == "msedge") return {"edge"};
  if (k == "brave") return {"brave"};
  if (k == "firefox") return {"firefox", "mozilla"};
  if (k == "opera") return {"opera"};
  return {k};
}

// The title word of the Chrome we start, for raising its window.
std::string chrome_title_word() {
  return text::contains(text::lower(fs::path(CHROME()).filename().string()), "chromium") ? "chromium"
                                                                                        : "google chrome";
}

bool is_browser(const Win& w) { return _has_browser_mark(_tl(w), TAB_BROWSERS); }

}  // namespace

std::string _find_chrome() {
  try {
    std::string set = text::strip(config::get_str("chrome_path"));
    if (exists(set)) return set;
  } catch (const std::exception&) {
    // an unreadable setting: the standard places are searched
  }
  for (const char* p : {"/opt/google/chrome/chrome", "/usr/bin/google-chrome"})
    if (exists(p)) return p;
  for (const char* name : {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser", "chrome"})
    if (auto found = process::which(name)) return *found;
  return "/opt/google/chrome/chrome";
}

namespace {
std::mutex chrome_mu;
std::optional<std::string> chrome_path;
}  // namespace

std::string CHROME() {
  std::lock_guard<std::mutex> g(chrome_mu);
  if (!chrome_path) chrome_path = _find_chrome();
  return *chrome_path;
}

void _set_chrome(std::optional<std::string> path) {
  std::lock_guard<std::mutex> g(chrome_mu);
  chrome_path = std::move(path);
}

int _cdp_port() {
  json v = config::get("pc_cdp_port");
  if (v.is_null() || (v.is_string() && text::strip(v.get<std::string>()).empty())) return 9333;
  return static_cast<int>(pyprint::int_of(v));
}

std::vector<std::string> _cdp_args() {
  json v = config::get("cdp_browser");
  if (!(v.is_boolean() ? v.get<bool>() : config::is_true_word(v))) return {};
  int port = _cdp_port();
  std::string profile = config::get_str("cdp_profile");
  if (profile.empty()) profile = paths::data(".browserdata").string();
  return {"--remote-debugging-port=" + std::to_string(port), "--user-data-dir=" + profile, "--no-first-run",
          "--no-default-browser-check"};
}

bool _has_browser_mark(std::string_view title, const std::vector<std::string>& marks) {
  for (const auto& m : marks)
    if (title.find(m) != std::string_view::npos) return true;
  return false;
}

std::optional<Win> _browser_window(std::string_view hint) {
  std::vector<std::string> marks = {"google chrome", "chrome", "chromium"};
  if (!exists(CHROME())) marks.push_back("microsoft edge");
  std::string h = text::lower(hint);
  std::optional<Win> best;
  for (const Win& w : desk().windows()) {
    std::string t = _tl(w);
    if (t.empty() || w.width() <= 0) continue;
    if (_has_protected_word(t)) continue;
    if (!_has_browser_mark(t, marks)) continue;
    if (!h.empty() && t.find(h) != std::string::npos) return w;
    if (!best) best = w;
  }
  return best;
}

std::optional<Win> _focus_nonprotected_browser() {
  if (_front_safe()) {
    try {
      return desk().window(desk().foreground());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  for (const Win& w : desk().windows()) {
    if (w.width() > 0 && _is_safe_title(w.title)) {
      _bring(w);
      if (_front_safe()) return w;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

int _close_browser_windows(std::string_view kind) {
  std::vector<std::string> marks = kind_marks(kind);
  int n = 0;
  for (const Win& w : desk().windows()) {
    std::string t = _tl(w);
    if (t.empty() || w.width() <= 0) continue;
    if (_has_protected_word(t)) continue;
    if (!_has_browser_mark(t, marks)) continue;
    try {
      desk().close(w.id);
    } catch (const std::exception&) {
      continue;
    }
    ++n;
    _sleep(0.25);
  }
  return n;
}

bool open_in_chrome(const std::string& url) {
  if (OPEN_IN_CHROME_FN) return OPEN_IN_CHROME_FN(url);
  // A browser started without a display dies at once: nothing would show the page.
  if (!desktop_present()) return false;
  try {
    if (!exists(CHROME())) throw std::runtime_error("no program at " + CHROME());
    std::vector<std::string> argv = {CHROME(), "--start-maximized"};
    for (auto& a : _cdp_args()) argv.push_back(a);
    // The address comes after the end of the switches, so it can never act as one.
    argv.push_back("--");
    argv.push_back(url);
    platform::programs()->start(argv);
    _sleep(1.3);
    to_front(chrome_title_word());
    return true;
  } catch (const std::exception&) {
    // Chrome did not start: the default handler takes the address
  }
  // The default handler takes the address as one argument; there is no command-interpreter
  // fallback.
  try {
    platform::programs()->open(url);
  } catch (const std::exception&) {
    return false;
  }
  _maximize_browser_soon();
  return true;
}

bool open_in_browser_untraced(const std::string& url, std::string_view hint) {
  if (OPEN_IN_BROWSER_FN) return OPEN_IN_BROWSER_FN(url, hint);
  if (!_cdp_args().empty()) {
    try {
      if (CDP_GOTO_FN) CDP_GOTO_FN(_cdp_port(), url, 2.0);
      else cdp_goto(_cdp_port(), url, 2.0);
      return true;
    } catch (const std::exception& e) {
      print::tagged("open_in_browser cdp", print::describe(e), 100);
    }
  }
  try {
    if (auto w = _browser_window(hint)) {
      auto& d = desk();
      if (w->minimized) d.restore(w->id);
      maximize(*w);
      d.activate(w->id);
      _sleep(0.6);
      hotkey({"ctrl", "l"});
      _sleep(0.35);
      hotkey({"ctrl", "a"});
      _sleep(0.1);
      if (!_paste(url)) {
        hotkey({"esc"});
        return open_in_chrome(url);
      }
      _sleep(0.25);
      hotkey({"enter"});
      return true;
    }
  } catch (const std::exception&) {
    // the open window could not take the address: a new Chrome is started
  }
  return open_in_chrome(url);
}

bool open_in_browser(const std::string& url, std::string_view hint) {
  return trace::call("pc.open_in_browser", [&] { return open_in_browser_untraced(url, hint); }, url, hint);
}

namespace {

// The tab keys go only to a browser: the first browser window whose title holds the name, else
// the safe window in front or brought forward, when it is a browser.
std::optional<std::string> tab_window(const std::string& name, const char* none_named, const char* none_open) {
  if (!name.empty()) {
    std::string key = _tl(name);
    std::optional<Win> named;
    for (const Win& w : desk().windows())
      if (_tl(w).find(key) != std::string::npos && is_browser(w)) {
        named = w;
        break;
      }
    if (named) {
      try {
        desk().activate(named->id);
      } catch (const std::exception&) {
        // the window stays where it is; the keys still go to the front window
      }
      return std::nullopt;
    }
    auto b = _focus_nonprotected_browser();
    if (!b || !is_browser(*b)) return std::string(none_named);
    return std::nullopt;
  }
  auto b = _focus_nonprotected_browser();
  if (!b || !is_browser(*b)) return std::string(none_open);
  return std::nullopt;
}

}  // namespace

std::string close_tab_untraced(const std::string& name) {
  if (auto refusal = tab_window(name, "I could not see which tab to close.", "No open tab to close.")) return *refusal;
  _sleep(0.4);
  hotkey({"ctrl", "w"});
  return "Closed the tab" + (name.empty() ? std::string() : ": " + name) + ".";
}

std::string close_tab(const std::string& name) {
  return trace::call(
      "pc.close_tab", [&] { return or_could_not("close the tab", [&] { return close_tab_untraced(name); }); }, name);
}

namespace {

std::string close_all_tabs_of(const std::string& name) {
  if (auto refusal = tab_window(name, "No browser was visible, so I do not know which tabs to close.",
                                "No browser tab is open."))
    return *refusal;
  _sleep(0.4);
  hotkey({"ctrl", "shift", "w"});
  return "Closed all tabs.";
}

}  // namespace

std::string close_all_tabs(const std::string& name) {
  return or_could_not("close the tabs", [&] { return close_all_tabs_of(name); });
}

}  // namespace pc
