#pragma once
// The trace log as a test reads it: a fresh log opened at a path, its lines so far without their
// "HH:MM:SS " stamps.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/trace.h"

namespace trace::testing {

// An empty log at `path`, open for the lines that follow (the program keeps its log open, so a
// file removed under it would take no more lines).
inline void fresh(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  trace::open(path);
}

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

}  // namespace trace::testing
