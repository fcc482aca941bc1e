#pragma once
// The self-test's logic probes: fixed utterances fed to the command parsers and reply checks of
// the assistant, with the printed form of what each returned.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/pyprint.h"
#include "core/agent/wiring.h"

namespace vantorix_main {

// The failure of a probe whose component does not offer the function (yet).
struct AttributeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Probe {
  std::string component;  // "core.agent", "core.live", "core.pc"
  std::string function;
  std::vector<pyprint::Value> args;
};

// The 27 probes, in order. The function behind each comes from its subsystem's registration
// entry (wiring::Registry::probe); a probe no entry fills fails as the missing attribute.
const std::vector<Probe>& LOGIC_PROBES();

// The key of a probe: component, ".", function and the printed argument tuple.
std::string probe_key(const Probe& p);
// The value of one probe through a registry: the printed result cut to 400, or "ERR " and the
// failure.
std::string run_probe(const Probe& p, const wiring::Registry& r);

}  // namespace vantorix_main
