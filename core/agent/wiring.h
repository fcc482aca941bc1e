#pragma once
// How a subsystem joins the program. Each core/ directory has one registration entry,
//     namespace <component> { void wire(wiring::Registry& r); }   (in its wire.h / wire.cpp)
// through which it binds its tool functions into TOOLS, fills the self-test probes of its
// functions and names the tables and patterns it builds at start-up. The shell calls every
// entry once, in start-up order, from the one list in app/wiring.cpp; a new subsystem adds its
// own files and one line there, nothing else.
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/pyprint.h"
#include "core/agent/face.h"
#include "core/agent/tables/tools.h"

namespace wiring {

// A self-test probe's call: the probe's arguments -> the printed value of what it returned.
using ProbeFn = std::function<pyprint::Value(const std::vector<pyprint::Value>& args)>;

// A self-test probe that comes with a face: ("core.agent", "_site_key", call).
struct FaceProbe {
  std::string component;
  std::string function;
  ProbeFn fn;
};

// A registration that names something the program does not have (a misspelt tool name).
struct UnknownName : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

class Registry {
 public:
  explicit Registry(agent::ToolTable& tools = agent::TOOLS) : tools_(tools) {}
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Puts a subsystem's real function behind a tool of the table. A name the table does not
  // have throws UnknownName: a typo must fail the start-up test, not leave the stand-in.
  void tool(std::string_view name, agent::ToolFn fn);
  // Installs the owner's face, the one way other subsystems reach it, with the self-test probes
  // of the functions behind it.
  template <class F>
  void install(seams::Face<F>& face, F slots, std::vector<FaceProbe> probes = {}) {
    face.install(std::move(slots));
    for (FaceProbe& p : probes) probe(std::move(p.component), std::move(p.function), std::move(p.fn));
  }
  // The function behind one of the self-test's logic probes, e.g. ("core.agent",
  // "_parse_open_send"). A later call for the same pair replaces the earlier one.
  void probe(std::string component, std::string function, ProbeFn fn);
  // One-time start-up work: a table or pattern built before the first command needs it.
  // `what` names it in the self-test ("agent.WAKE_RE").
  void warm(std::string what, std::function<void()> fn);
  // The count and blank descriptions of the live session's tool declarations.
  void live_declarations(std::function<std::pair<int, int>()> fn);

  // ---- read by the shell and the self-test
  ProbeFn probe_fn(const std::string& component, const std::string& function) const;
  std::vector<std::pair<std::string, std::function<void()>>> warm_ups() const;
  std::function<std::pair<int, int>()> live_declarations() const;
  std::vector<std::string> bound_tools() const;

 private:
  agent::ToolTable& tools_;
  mutable std::mutex mu_;
  std::vector<std::string> bound_;
  std::map<std::pair<std::string, std::string>, ProbeFn> probes_;
  std::vector<std::pair<std::string, std::function<void()>>> warm_;
  std::function<std::pair<int, int>()> live_decl_;
};

}  // namespace wiring
