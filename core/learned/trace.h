#pragma once
// The traced tools: call lines in the trace log around the tools the developers follow.
#include <string>

#include "base/trace.h"
#include "core/agent/tables/tools.h"

namespace trace {

// Puts the call-tracing stand-ins in front of the traced tools and writes
// "======== tracing on ========". A second call does nothing.
void enable();

// A tool function that writes "-> label (args)" before the call, one level deeper while it
// runs, then "<- label  N.Ns  result" or "!! label FAILED after N.Ns: kind('message')";
// whatever the function throws passes on unchanged.
agent::ToolFn _wrap(agent::ToolFn fn, std::string label);

}  // namespace trace
