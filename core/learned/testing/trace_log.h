#pragma once
// The trace log as a test reads it: its lines so far, without their "HH:MM:SS " stamps.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "settings/paths.h"

namespace trace::testing {

inline std::vector<std::string> lines() {
  std::vector<std::string> out;
  std::ifstream in(paths::data("trace.log"));
  for (std::string line; std::getline(in, line);) out.push_back(line.size() >= 9 ? line.substr(9) : line);
  return out;
}

inline bool has(const std::string& line) {
  auto all = lines();
  return std::find(all.begin(), all.end(), line) != all.end();
}

}  // namespace trace::testing
