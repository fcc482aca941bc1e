#pragma once
// The trace log: one timestamped line per event in trace.log of the data folder, indented by
// the calling thread's nesting depth. Off while VANTORIX_TEST holds a value; in release mode
// off until enable().
#include <string_view>

namespace trace {

// Appends "HH:MM:SS <indent><text>" under the trace lock. Never throws; a failed write is
// printed after "[trace]".
void t(std::string_view text);

// Switches tracing on for the rest of the process and writes "======== tracing on ========".
void enable();

// Whether t() writes now.
bool on();

// One nesting level for the calling thread while it lives (call lines of wrapped operations).
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace trace
