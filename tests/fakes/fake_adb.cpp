// A stand-in for the ADB tool: answers each command line from a fixture folder and logs every
// command line it got. The folder layout is described in fake_adb.h.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

long long now_us() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool matches(const json& pattern, const std::vector<std::string>& args) {
  if (!pattern.is_array()) return false;
  size_t i = 0;
  for (size_t k = 0; k < pattern.size(); ++k) {
    std::string w = pattern[k].is_string() ? pattern[k].get<std::string>() : "";
    if (w == "**" && k + 1 == pattern.size()) return true;
    if (i >= args.size()) return false;
    if (w != "*" && w != args[i]) return false;
    ++i;
  }
  return i == args.size();
}

// The call number of this rule (1 for its first call), counted under a lock so parallel callers
// each get their own number.
int next_call(const fs::path& rule) {
  int fd = ::open((rule / "count").c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return 1;
  ::flock(fd, LOCK_EX);
  char buf[32] = {0};
  ssize_t got = ::pread(fd, buf, sizeof buf - 1, 0);
  int n = (got > 0 ? std::atoi(buf) : 0) + 1;
  std::string s = std::to_string(n);
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, s.data(), s.size(), 0);
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return n;
}

// The rule's file for the n-th call ("out.2"), else its plain one ("out").
std::optional<std::string> part(const fs::path& rule, const std::string& name, int n) {
  if (auto v = read_file(rule / (name + "." + std::to_string(n)))) return v;
  return read_file(rule / name);
}

void append_log(const fs::path& dir, const std::vector<std::string>& args, long long t0, long long t1) {
  const char* port = std::getenv("ANDROID_ADB_SERVER_PORT");
  json line = {{"argv", args}, {"port", port ? json(port) : json(nullptr)}, {"t0", t0}, {"t1", t1},
               {"pid", ::getpid()}};
  std::string s = line.dump() + "\n";
  int fd = ::open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX);
  (void)!::write(fd, s.data(), s.size());
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

void write_all(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t w = ::write(fd, s.data() + off, s.size() - off);
    if (w <= 0) return;
    off += static_cast<size_t>(w);
  }
}

}  // namespace

int main(int argc, char** argv) {
  long long t0 = now_us();
  std::vector<std::string> args(argv + 1, argv + argc);
  const char* d = std::getenv("FAKE_ADB_DIR");
  if (!d || !*d) {
    std::fprintf(stderr, "fake adb: FAKE_ADB_DIR is not set\n");
    return 2;
  }
  fs::path dir(d);

  std::vector<fs::path> rules;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir / "rules", ec))
    if (e.is_directory()) rules.push_back(e.path());
  std::sort(rules.begin(), rules.end());

  // The fake phone's state: a rule with a "when" file answers only in that state, and one with a
  // "then" file moves the phone into another (what a screen shows after a link or a tap).
  std::string state = read_file(dir / "state").value_or("");
  std::optional<fs::path> hit;
  for (const auto& r : rules) {
    auto text = read_file(r / "argv.json");
    if (!text) continue;
    if (auto when = read_file(r / "when"); when && *when != state) continue;
    json pattern = json::parse(*text, nullptr, false);
    if (matches(pattern, args)) {
      hit = r;
      break;
    }
  }

  std::string out, err;
  int rc = 1;
  long delay_ms = 0, hold_ms = 0;
  if (hit) {
    int n = next_call(*hit);
    out = part(*hit, "out", n).value_or("");
    err = part(*hit, "err", n).value_or("");
    rc = std::atoi(part(*hit, "rc", n).value_or("0").c_str());
    delay_ms = std::atol(part(*hit, "delay_ms", n).value_or("0").c_str());
    hold_ms = std::atol(part(*hit, "hold_ms", n).value_or("0").c_str());
    if (auto then = read_file(*hit / "then")) {
      std::ofstream f(dir / "state", std::ios::binary | std::ios::trunc);
      f << *then;
    }
  } else {
    std::string line;
    for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
    err = "fake adb: no answer for: " + line + "\n";
  }
  if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  if (hit) {
    // A streamed answer: each line after its pause, then the end or, when "open", nothing more
    // until the process is killed (an event listener such as getevent).
    if (auto stream = read_file(*hit / "stream")) {
      append_log(dir, args, t0, now_us());
      json lines = json::parse(*stream, nullptr, false);
      if (lines.is_array())
        for (const auto& l : lines) {
          long ms = l.value("ms", 0L);
          if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          write_all(1, l.value("line", std::string()) + "\n");
        }
      if (fs::exists(*hit / "open"))
        while (true) std::this_thread::sleep_for(std::chrono::seconds(60));
      return rc;
    }
  }
  write_all(1, out);
  write_all(2, err);
  append_log(dir, args, t0, now_us());
  if (hold_ms > 0) {
    // Like a tool that leaves its server running: a child keeps both pipes open after we end.
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
      ::_exit(0);
    }
  }
  return rc;
}
