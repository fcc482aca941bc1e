#pragma once
// The trace switch. The traced functions write their call lines in their own definitions
// (trace::call), whoever calls them; this only says that tracing is on.
#include "base/trace.h"

namespace trace {

// Writes "======== tracing on ========". A second call does nothing.
void enable();

}  // namespace trace
