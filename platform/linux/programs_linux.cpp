// Application entries, program starts, the process list and the mounts on Linux.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "base/process.h"
#include "platform/dirs.h"
#include "platform/programs.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::vector<std::string> split_on(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// The value escapes of the entry format (\s \n \t \r \\).
std::string unescape_value(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      switch (n) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += n;
      }
    } else {
      out += v[i];
    }
  }
  return out;
}

int pid_of(const std::string& s) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::atoi(s.c_str());
}

std::string read_first_line(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

bool alive(int pid) {
  if (::kill(pid, 0) == 0) return true;
  return errno == EPERM;
}

class SystemPrograms : public Programs {
 public:
  void launch_app(const std::string& id) override {
    // The user's folder wins for the same id.
    auto dirs = application_dirs();
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
      // Ids map "-" back to "/" ambiguously; try the flat file first, then subfolders.
      fs::path flat = *it / id;
      std::error_code ec;
      if (fs::is_regular_file(flat, ec)) return launch_file(flat);
      for (auto walk = fs::recursive_directory_iterator(*it, fs::directory_options::skip_permission_denied, ec);
           !ec && walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
        if (!walk->is_regular_file(ec)) continue;
        std::string r = fs::relative(walk->path(), *it, ec).string();
        for (char& c : r)
          if (c == '/') c = '-';
        if (r == id) return launch_file(walk->path());
      }
    }
    throw std::runtime_error("no application entry " + id);
  }

  void launch_file(const fs::path& file) override {
    auto e = read_desktop_entry(file, file.filename().string());
    if (!e) throw std::runtime_error("not an application entry: " + file.string());
    start(exec_argv(*e));
  }

  void open(const std::string& target) override {
    // A leading hyphen would be read as an option of xdg-open.
    std::string t = (!target.empty() && target[0] == '-') ? "./" + target : target;
    start({"xdg-open", t});
  }

  void start(const std::vector<std::string>& argv) override {
    if (argv.empty() || argv[0].empty()) throw std::runtime_error("no program to start");
    std::string error;
    if (argv[0].find('/') == std::string::npos && !process::which(argv[0]))
      throw std::runtime_error(argv[0] + " is not installed");
    if (!process::start_detached(argv, {}, &error)) throw std::runtime_error(error.empty() ? "cannot start " + argv[0] : error);
  }

  std::vector<ProcessInfo> processes() override {
    std::vector<ProcessInfo> out;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
      int pid = pid_of(it->path().filename().string());
      if (!pid) continue;
      ProcessInfo p;
      p.pid = pid;
      std::ifstream st(it->path() / "status");
      std::string line;
      bool have_uid = false;
      while (std::getline(st, line)) {
        if (line.rfind("Uid:", 0) == 0) {
          std::istringstream is(line.substr(4));
          is >> p.uid;
          have_uid = true;
          break;
        }
      }
      if (!have_uid) continue;
      p.name = program_name(it->path());
      if (!p.name.empty()) out.push_back(std::move(p));
    }
    if (ec) throw fs::filesystem_error("cannot list processes", "/proc", ec);
    return out;
  }

  std::vector<std::string> drives() override {
    std::vector<std::string> out;
    std::set<std::string> seen;
    std::ifstream in("/proc/mounts");
    if (!in) throw std::runtime_error("cannot read /proc/mounts");
    std::string dev, rest;
    while (in >> dev && std::getline(in, rest)) {
      if (dev.rfind("/dev/", 0) == 0 && seen.insert(dev).second) out.push_back(dev);
    }
    return out;
  }

  bool end_processes(const std::string& name, std::chrono::milliseconds wait) override {
    const unsigned me = ::getuid();
    const int self = ::getpid();
    std::vector<int> pids;
    for (const auto& p : processes())
      if (p.uid == me && p.pid != self && p.name == name) pids.push_back(p.pid);
    if (pids.empty()) return false;
    for (int pid : pids) ::kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + wait;
    auto gone = [&] {
      for (int pid : pids)
        if (alive(pid)) return false;
      return true;
    };
    // A program that asks about unsaved work gets a few seconds, then is ended for good.
    auto polite = std::chrono::steady_clock::now() + std::min(wait, std::chrono::milliseconds(3000));
    while (!gone() && std::chrono::steady_clock::now() < polite)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!gone())
      for (int pid : pids) ::kill(pid, SIGKILL);
    while (!gone() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return gone();
  }

 private:
  // The program file's name: the executable's, else the first word of the command line, else
  // the kernel's short name.
  static std::string program_name(const fs::path& dir) {
    std::error_code ec;
    fs::path exe = fs::read_symlink(dir / "exe", ec);
    if (!ec && !exe.empty()) {
      std::string n = exe.filename().string();
      const std::string deleted = " (deleted)";
      if (n.size() > deleted.size() && n.compare(n.size() - deleted.size(), deleted.size(), deleted) == 0)
        n.resize(n.size() - deleted.size());
      if (!n.empty()) return n;
    }
    std::ifstream cl(dir / "cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cl, argv0, '\0');
    if (!argv0.empty()) return fs::path(argv0).filename().string();
    return read_first_line(dir / "comm");
  }
};

}  // namespace

std::vector<fs::path> application_dirs() {
  std::vector<fs::path> out;
  std::string sys = env("XDG_DATA_DIRS");
  if (sys.empty()) sys = "/usr/local/share:/usr/share";
  for (const auto& d : split_on(sys, ':'))
    if (!d.empty() && fs::path(d).is_absolute()) out.push_back(fs::path(d) / "applications");
  out.push_back(user_data_dir() / "applications");
  return out;
}

std::optional<AppEntry> read_desktop_entry(const fs::path& file, const std::string& id) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  AppEntry e;
  e.id = id;
  e.path = file;
  std::string line, type;
  bool in_main = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_main = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    size_t lead = value.find_first_not_of(' ');
    value = lead == std::string::npos ? "" : value.substr(lead);
    if (key == "Type") type = value;
    else if (key == "Name") e.name = unescape_value(value);
    else if (key == "Exec") e.exec = unescape_value(value);
    else if (key == "Categories") {
      for (auto& c : split_on(value, ';'))
        if (!c.empty()) e.categories.push_back(c);
    } else if ((key == "NoDisplay" || key == "Hidden") && value == "true") {
      e.hidden = true;
    }
  }
  if (type != "Application" || e.name.empty()) return std::nullopt;
  return e;
}

std::vector<std::string> exec_argv(const AppEntry& e) {
  // Words are split at spaces; double quotes group, with \" \` \$ \\ escaped inside them.
  std::vector<std::string> words;
  std::string cur;
  bool have = false, quoted = false;
  const std::string& s = e.exec;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      if (c == '\\' && i + 1 < s.size() && std::strchr("\"`$\\", s[i + 1])) {
        cur += s[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = have = true;
    } else if (c == ' ' || c == '\t') {
      if (have) words.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (quoted) throw std::invalid_argument("unbalanced quote in Exec of " + e.id);
  if (have) words.push_back(cur);
  // Field codes: files and addresses are never passed here, %c and %k have their values.
  std::vector<std::string> out;
  for (const auto& w : words) {
    if (w == "%f" || w == "%F" || w == "%u" || w == "%U" || w == "%i" || w == "%d" || w == "%D" ||
        w == "%n" || w == "%N" || w == "%v" || w == "%m")
      continue;
    std::string r;
    for (size_t i = 0; i < w.size(); ++i) {
      if (w[i] == '%' && i + 1 < w.size()) {
        char f = w[++i];
        if (f == '%') r += '%';
        else if (f == 'c') r += e.name;
        else if (f == 'k') r += e.path.string();
      } else {
        r += w[i];
      }
    }
    out.push_back(r);
  }
  if (out.empty()) throw std::invalid_argument("empty Exec in " + e.id);
  return out;
}

std::shared_ptr<Programs> make_system_programs() { return std::make_shared<SystemPrograms>(); }

}  // namespace platform
