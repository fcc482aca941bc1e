#pragma once
// The trace log: one timestamped line per event in trace.log of the data folder, indented by
// the calling thread's nesting depth. Off while VANTORIX_TEST holds a value; in release mode
// off until enable().
#include <string>
#include <string_view>

#include "core/agent/tables/tools.h"

namespace trace {

// Appends "HH:MM:SS <indent><text>" under the trace lock. Never throws; a failed write is
// printed after "[trace]".
void t(std::string_view text);

// Switches tracing on for the rest of the process, puts the call-tracing stand-ins in front of
// the traced tools and writes "======== tracing on ========". A second call does nothing.
void enable();

// The text with line feeds as blanks, cut to `limit` characters with "..." after the cut.
std::string _short(std::string_view text, std::size_t limit = 110);
// Two blanks per level of the calling thread's depth.
std::string _indent();
// A tool function that writes "-> label (args)" before the call, one level deeper while it
// runs, then "<- label  N.Ns  result" or "!! label FAILED after N.Ns: kind('message')";
// whatever the function throws passes on unchanged.
agent::ToolFn _wrap(agent::ToolFn fn, std::string label);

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
