#include "core/learned/trace.h"

#include <atomic>
#include <string>
#include <vector>

#include "base/pyprint.h"

namespace trace {

agent::ToolFn _wrap(agent::ToolFn fn, std::string label) {
  return [fn = std::move(fn), label = std::move(label)](const json& args) -> std::string {
    auto run = [&] { return fn(args); };
    if (!on()) return call_shown(label, "", run);
    std::vector<std::string> shown;
    if (args.is_object())
      for (const auto& [k, v] : args.items()) shown.push_back(pyprint::repr(v));
    return call_shown(label, _tuple(shown), run);
  };
}

void enable() {
  static std::atomic<bool> enabled{false};
  if (enabled.exchange(true)) return;
  // The tools the model calls that the developers follow in the trace; a name without a
  // function in the table is passed over.
  static const char* const TRACED_TOOLS[] = {"whatsapp_message", "contact_pick",   "send_to_open_chat",
                                             "open_chat_with",   "check_messages", "check_contact_messages",
                                             "open_website",     "pc_open_app"};
  for (const char* name : TRACED_TOOLS) {
    agent::ToolFn fn = agent::TOOLS.fn(name);
    if (fn) agent::TOOLS.bind(name, _wrap(std::move(fn), std::string("agent.") + name));
  }
  t("======== tracing on ========");
}

}  // namespace trace
