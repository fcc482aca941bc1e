#pragma once
// The one list of the assistant's subsystems, in start-up order, and the program's registry
// that their entries fill.
#include <string>
#include <vector>

#include "core/agent/wiring.h"

namespace vantorix_main {

struct Subsystem {
  std::string name;                        // listed as "core.<name>" by the self-test
  void (*wire)(wiring::Registry&) = nullptr;  // none: nothing of its own to register yet
};

// Every core/ subsystem, in the order the start-up runs their entries.
const std::vector<Subsystem>& SUBSYSTEMS();

// The program's registry, filled once by every entry of SUBSYSTEMS() and then the server's
// (thread-safe; the first call does the work). Throws what an entry throws, e.g. wiring::UnknownName.
wiring::Registry& wire_program();

}  // namespace vantorix_main
