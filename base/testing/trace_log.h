#pragma once
// The trace log as a test reads it: a fresh log opened at a path, its lines so far without their
// "HH:MM:SS " stamps.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/regex.h"
#include "base/testing/temp_dir.h"
#include "base/trace.h"

namespace trace::testing {

// An empty log at `path`, open for the lines that follow (the program keeps its log open, so a
// file removed under it would take no more lines).
inline void fresh(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  trace::open(path);
}

// A fresh log in a folder of its own with the trace switched on (VANTORIX_TEST unset), for as long
// as it lives.
class Log {
 public:
  Log() { fresh(dir_ / "trace.log"); }

 private:
  base::testing::TempDir dir_;
  base::testing::ScopedEnv traced_{"VANTORIX_TEST", std::nullopt};
};

inline std::vector<std::string> lines() {
  std::vector<std::string> out;
  std::ifstream in(trace::path());
  for (std::string line; std::getline(in, line);) out.push_back(line.size() >= 9 ? line.substr(9) : line);
  return out;
}

inline bool has(const std::string& line) {
  auto all = lines();
  return std::find(all.begin(), all.end(), line) != all.end();
}

// The line written at any depth: after the indentation of one or more levels, or none.
inline bool has_nested(const std::string& line) {
  for (const std::string& l : lines()) {
    if (l.size() < line.size() || l.compare(l.size() - line.size(), line.size(), line) != 0) continue;
    std::size_t indent = l.size() - line.size();
    if (indent % 2 == 0 && l.find_first_not_of(' ') >= indent) return true;
  }
  return false;
}

// The call, return and failure lines of the traced functions named by their labels, at their
// depth, with each duration written as N.Ns.
inline std::vector<std::string> calls_of(const std::vector<std::string>& labels) {
  static const re::Pattern secs(R"(\d+\.\ds)");
  std::vector<std::string> out;
  for (const std::string& l : lines()) {
    std::size_t at = l.find_first_not_of(' ');
    if (at == std::string::npos || l.size() < at + 3) continue;
    std::string_view mark = std::string_view(l).substr(at, 3);
    if (mark != "-> " && mark != "<- " && mark != "!! ") continue;
    std::string label = l.substr(at + 3, l.find(' ', at + 3) - (at + 3));
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) continue;
    out.push_back(mark == "-> " ? l : secs.sub("N.Ns", l, 1));
  }
  return out;
}

}  // namespace trace::testing
