#pragma once
// The self-test's logic probes: fixed utterances fed to the command parsers and reply checks of
// the assistant, with the printed form of what each returned.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/pyprint.h"

namespace vantorix_main {

// The failure of a probe whose component does not offer the function (yet).
struct AttributeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Probe {
  std::string component;  // "core.agent", "core.live", "core.pc"
  std::string function;
  std::vector<pyprint::Value> args;
  // Calls the function with args; empty while the component does not offer it.
  std::function<pyprint::Value(const std::vector<pyprint::Value>&)> call;
};

// The 27 probes, in order. Each subsystem wires its function in here when it exists.
const std::vector<Probe>& LOGIC_PROBES();

// The key of a probe: component, ".", function and the printed argument tuple.
std::string probe_key(const Probe& p);
// The value of one probe: the printed result cut to 400, or "ERR " and the failure.
std::string run_probe(const Probe& p);

}  // namespace vantorix_main
