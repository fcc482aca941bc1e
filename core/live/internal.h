#pragma once
// What the live bridge's files share among themselves.
#include <functional>
#include <string>

#include "core/live/bridge.h"

namespace live {

inline constexpr const char* NOTE_PREFIX = "[SYSTEM, not the user] ";

// The relay phase ended while this relay waited: it stops without an error of its own.
struct Cancelled {};

struct Bridge::Run {
  bool done = false;
  ToolRun out;
  std::function<void(const ToolRun&)> then;  // set when the run went on in the background
};

std::string str_of(const json& v);

// JSON as text; bad UTF-8 from a peer is replaced, not thrown on.
inline std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Whether a run's result is kept as done: a finished action, from a run that did not fail.
bool final_result(const Bridge::ToolRun& r);

// Runs `fn` on a tool-run thread of its own (see join_tool_runs).
void start_tool_thread(std::function<void()> fn);

}  // namespace live
