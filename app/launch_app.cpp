#include "app/launch_app.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "settings/config.h"
#include "settings/paths.h"
#include "app/shell.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/process.h"
#include "base/text.h"
#include "platform/dirs.h"
#include "platform/loopback.h"

namespace launch_app {
namespace {

using namespace std::chrono_literals;

struct Values {
  fs::path here;
  std::string url;
  std::string chrome;
  fs::path profile;
};

// Chrome as the PC-control component finds it on Linux: the chrome_path setting when it names
// something, else Chrome or Chromium on PATH, else the usual install path.
std::string find_chrome() {
  std::error_code ec;
  try {
    std::string set = text::strip(config::get_str("chrome_path"));
    if (!set.empty() && fs::exists(set, ec)) return set;
  } catch (const std::exception&) {
    // an unreadable chrome_path setting: look on PATH as if none were set
  }
  for (const char* name : {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"})
    if (auto p = process::which(name)) return *p;
  return "/opt/google/chrome/google-chrome";
}

const Values& values() {
  static Values v;
  static std::once_flag once;
  std::call_once(once, [] {
    v.here = platform::executable_dir();
    v.url = "http://localhost:" + std::to_string(PORT);
    v.chrome = find_chrome();
    v.profile = paths::data(".appdata");
  });
  return v;
}

}  // namespace

void load() { (void)values(); }
const fs::path& HERE() { return values().here; }
const std::string& URL() { return values().url; }
const std::string& CHROME() { return values().chrome; }
const fs::path& PROFILE() { return values().profile; }

fs::path token_file() { return platform::runtime_dir() / "vantorix-dev-server.token"; }

std::string read_token() {
  auto bytes = json_io::read_bytes(token_file());
  return bytes ? text::strip(*bytes) : "";
}

std::string new_token() {
  std::string token = vantorix_main::_make_token();
  fs::path f = token_file();
  try {
    json_io::write_atomic(f, token);  // a new file, this user's only, in a folder of ours
  } catch (const std::exception&) {
    throw std::runtime_error("cannot write " + f.string());
  }
  return token;
}

bool server_up() { return platform::loopback_port_answers(PORT, 1000ms); }

void start_server() {
  process::DetachOptions o;
  o.cwd = HERE().string();
  o.stdout_path = paths::data("server.detached.out.log").string();
  o.stderr_path = paths::data("server.detached.err.log").string();
  std::string err;
  if (!process::start_detached({(HERE() / SERVER_PROGRAM).string()}, o, &err))
    throw std::runtime_error("cannot start the server: " + err);
}

std::string _origin(const std::string& url) {
  auto sep = url.find("://");
  if (sep == std::string::npos) throw std::invalid_argument("not an address: " + url);
  auto end = url.find_first_of("/?#", sep + 3);
  return url.substr(0, end);
}

std::string _chrome_time_now() {
  using namespace std::chrono;
  // 11644473600 s lie between 1601-01-01 and 1970-01-01.
  auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return std::to_string(us + 11644473600LL * 1000000LL);
}

void seed_mic_permission_for(const fs::path& profile, const std::string& url) {
  std::string member;
  fs::path prefs;
  json entry;
  try {
    member = _origin(url) + ",*";
    prefs = profile / "Default" / "Preferences";
    entry = json{{"last_modified", _chrome_time_now()}, {"setting", 1}};
  } catch (const std::exception&) {
    return;
  }
  try {
    json doc = json::object();
    std::error_code ec;
    if (fs::exists(prefs, ec)) {
      auto bytes = json_io::read_bytes(prefs);
      if (!bytes) throw std::runtime_error("cannot read " + prefs.string());
      auto parsed = json_io::parse(*bytes);
      if (!parsed) throw std::runtime_error(prefs.string() + " is not valid JSON");
      doc = std::move(*parsed);
    } else {
      fs::create_directories(prefs.parent_path());
    }
    json* node = &doc;
    for (const char* key : {"profile", "content_settings", "exceptions", "media_stream_mic"}) {
      if (!node->is_object()) throw std::runtime_error(std::string("the member above '") + key + "' is no object");
      if (!node->contains(key)) (*node)[key] = json::object();
      node = &(*node)[key];
    }
    if (!node->is_object()) throw std::runtime_error("'media_stream_mic' is no object");
    (*node)[member] = entry;
    json_io::write_atomic(prefs, json_io::dump_line_ascii(doc));
  } catch (const std::exception& e) {
    print::line(std::string("mic-permission seed skipped: ") + e.what());
  }
}

void seed_mic_permission() {
  seed_mic_permission_for(PROFILE(), URL());
}

int main_() {
  std::string token;
  if (!server_up()) {
    print::line("Starting Vantorix server ...");
    token = new_token();
    start_server();
    for (int i = 0; i < 40; ++i) {
      if (server_up()) break;
      std::this_thread::sleep_for(500ms);
    }
    if (!server_up()) {
      print::line("");
      print::line("Server 20 second mein nahi utha.");
      print::line("Wajah yahan likhi hogi:");
      print::line("   " + paths::data("server.detached.err.log").string());
      print::line("Seedha chala kar dekhne ke liye:  " + (HERE() / SERVER_PROGRAM).string());
      print::line("");
    }
  } else {
    token = read_token();
  }
  seed_mic_permission();
  std::string page = URL() + "/?k=" + token;
  std::string err;
  process::DetachOptions o;
  if (!process::start_detached({CHROME(), "--app=" + page, "--user-data-dir=" + PROFILE().string(),
                                "--autoplay-policy=no-user-gesture-required", "--start-maximized"},
                               o, &err))
    throw std::runtime_error("cannot start Chrome (" + CHROME() + "): " + err);
  print::line("Vantorix app launched -> " + URL());
  return 0;
}

}  // namespace launch_app
