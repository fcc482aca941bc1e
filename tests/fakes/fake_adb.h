#pragma once
// The fake ADB tool for tests: a program (VTX_FAKE_ADB_EXE) that answers each command line from a
// fixture folder and logs every command line it got.
//
// Folder layout (the folder is named by the FAKE_ADB_DIR environment variable):
//   rules/NNNN/argv.json  the command line it answers: a JSON array of words after the tool path;
//                         "*" stands for any one word, a last "**" for any further words
//   rules/NNNN/out, err   standard output (raw bytes) and error of the answer
//   rules/NNNN/rc         exit status (0 when missing)
//   rules/NNNN/delay_ms   wait before answering
//   rules/NNNN/hold_ms    after answering, a child keeps the pipes open that long
//   rules/NNNN/stream     a streamed answer instead of out: a JSON array of {"ms", "line"}, each
//                         line written after its pause
//   rules/NNNN/open       with stream: after the lines, the tool stays until it is killed
//   rules/NNNN/when       the rule answers only while the fake phone is in this state
//   rules/NNNN/then       answering moves the fake phone into this state
//   state                 the fake phone's state ("" at first)
//   any of these with ".N" appended is used instead on the rule's N-th call (1-based)
//   log                   one JSON line per call: argv, port (ANDROID_ADB_SERVER_PORT), t0 and t1
//                         (start and end, microseconds of the monotonic clock), pid
// Rules are tried in name order; the first that matches answers. A command line no rule matches
// exits 1 with "fake adb: no answer for: ..." on standard error.
//
// FakeAdb makes such a folder, points FAKE_ADB_DIR and ADB_PATH (the `adb_path` setting) at it
// while it lives, and reads the log back.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fakes {

struct AdbAnswer {
  AdbAnswer(std::string out_ = "", std::string err_ = "", int rc_ = 0, long delay_ms_ = 0, long hold_ms_ = 0)
      : out(std::move(out_)), err(std::move(err_)), rc(rc_), delay_ms(delay_ms_), hold_ms(hold_ms_) {}
  std::string out;
  std::string err;
  int rc = 0;
  long delay_ms = 0;
  long hold_ms = 0;
};

struct AdbCall {
  std::vector<std::string> argv;
  std::optional<std::string> port;
  long long t0 = 0, t1 = 0;  // microseconds
  std::string line() const {
    std::string s;
    for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
  }
};

class FakeAdb {
 public:
  FakeAdb() {
    std::string t = (std::filesystem::temp_directory_path() / "vtx-fake-adb-XXXXXX").string();
    if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = t;
    std::filesystem::create_directories(dir_ / "rules");
    keep("FAKE_ADB_DIR", dir_.string());
    keep("ADB_PATH", exe());
  }
  ~FakeAdb() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FakeAdb(const FakeAdb&) = delete;
  FakeAdb& operator=(const FakeAdb&) = delete;

  static std::string exe() { return VTX_FAKE_ADB_EXE; }
  const std::filesystem::path& dir() const { return dir_; }

  // Answers the command line (words after the tool path, "*" and "**" as above).
  std::filesystem::path on(const std::vector<std::string>& argv, const AdbAnswer& a = {}) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", next_++);
    auto r = dir_ / "rules" / name;
    std::filesystem::create_directories(r);
    write(r / "argv.json", nlohmann::json(argv).dump());
    write(r / "out", a.out);
    write(r / "err", a.err);
    write(r / "rc", std::to_string(a.rc));
    if (a.delay_ms) write(r / "delay_ms", std::to_string(a.delay_ms));
    if (a.hold_ms) write(r / "hold_ms", std::to_string(a.hold_ms));
    return r;
  }
  // Answers the command line with lines written one by one, each after its pause in
  // milliseconds; then the tool ends, or stays until killed when `open`.
  std::filesystem::path stream(const std::vector<std::string>& argv,
                               const std::vector<std::pair<long, std::string>>& lines, bool open) {
    auto r = on(argv);
    nlohmann::json a = nlohmann::json::array();
    for (const auto& [ms, line] : lines) a.push_back({{"ms", ms}, {"line", line}});
    write(r / "stream", a.dump());
    if (open) write(r / "open", "1");
    return r;
  }
  // The rule answers only in state `when` (a screen after some step); answering it moves the
  // phone into state `then` unless that is empty.
  static void states(const std::filesystem::path& rule, const std::string& when, const std::string& then = "") {
    write(rule / "when", when);
    if (!then.empty()) write(rule / "then", then);
  }
  // A rule that moves the phone into state `then` whatever state it is in.
  static void moves(const std::filesystem::path& rule, const std::string& then) { write(rule / "then", then); }
  // The answer of the rule's n-th call (1-based) instead of its usual one.
  static void nth(const std::filesystem::path& rule, int n, const AdbAnswer& a) {
    std::string k = "." + std::to_string(n);
    write(rule / ("out" + k), a.out);
    write(rule / ("err" + k), a.err);
    write(rule / ("rc" + k), std::to_string(a.rc));
    write(rule / ("delay_ms" + k), std::to_string(a.delay_ms));
  }
  // The usual "devices" listing with these (id, state) lines.
  std::filesystem::path devices(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string out = "List of devices attached\n";
    for (const auto& [id, state] : rows) out += id + "\t" + state + "\n";
    out += "\n";
    return on({"devices"}, {out});
  }

  std::vector<AdbCall> calls() const {
    std::vector<AdbCall> out;
    std::ifstream f(dir_ / "log");
    for (std::string l; std::getline(f, l);) {
      auto j = nlohmann::json::parse(l, nullptr, false);
      if (j.is_discarded()) continue;
      AdbCall c;
      c.argv = j["argv"].get<std::vector<std::string>>();
      if (j["port"].is_string()) c.port = j["port"].get<std::string>();
      c.t0 = j["t0"].get<long long>();
      c.t1 = j["t1"].get<long long>();
      out.push_back(std::move(c));
    }
    return out;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& c : calls()) out.push_back(c.line());
    return out;
  }
  // The lines that act on a phone: without the listing and the serial and wake checks.
  std::vector<std::string> phone_lines() const {
    std::vector<std::string> out;
    for (const std::string& l : lines())
      if (l != "devices" && l.find("getprop") == std::string::npos && l.find("dumpsys") == std::string::npos)
        out.push_back(l);
    return out;
  }
  // The most calls that were running at one moment.
  size_t max_parallel() const {
    std::vector<std::pair<long long, int>> ev;
    for (const auto& c : calls()) {
      ev.emplace_back(c.t0, 1);
      ev.emplace_back(c.t1, -1);
    }
    std::sort(ev.begin(), ev.end(), [](auto a, auto b) { return a.first != b.first ? a.first < b.first : a.second < b.second; });
    int cur = 0, best = 0;
    for (auto [t, d] : ev) best = std::max(best, cur += d);
    return static_cast<size_t>(best);
  }
  void clear_log() const {
    std::error_code ec;
    std::filesystem::remove(dir_ / "log", ec);
  }

 private:
  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  void keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  std::filesystem::path dir_;
  int next_ = 0;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace fakes
