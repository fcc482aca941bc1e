#include "app/probes.h"

#include <algorithm>

#include "app/shell.h"
#include "app/wiring.h"
#include "base/text.h"
#include "core/agent/tables/tools.h"

namespace vantorix_main {

using pyprint::Value;
using Args = std::vector<Value>;

namespace {

Value str_map(std::vector<std::pair<std::string, std::string>> kv) {
  std::vector<std::pair<Value, Value>> e;
  for (auto& [k, v] : kv) e.emplace_back(Value(k), Value(v));
  return pyprint::dict(std::move(e));
}

}  // namespace

const std::vector<Probe>& LOGIC_PROBES() {
  static const std::vector<Probe> probes = [] {
    std::vector<Probe> p = {
        {"core.agent", "_parse_open_send", {"whatsapp khol ke tavish ko hi bhej"}},
        {"core.agent", "_parse_phone_search", {"amazon pe iphone search karo"}},
        {"core.agent", "_parse_phone_search", {"youtube pe melvan ke gaane search kar"}},
        {"core.agent", "_parse_video_call", {"tavish ko video call kar"}},
        {"core.agent", "_parse_ai_call", {"tavish ko call karke pooch ki kal aa raha hai kya"}},
        {"core.agent", "_parse_write_request", {"notepad mein future technology pe likh"}},
        {"core.agent", "_song_query", {"melvan singh ka gaana chala"}},
        {"core.agent", "_is_question", {"kya tum mujhe sun sakte ho"}},
        {"core.agent", "_is_question", {"amazon khol"}},
        {"core.agent", "_site_key", {"insta"}},
        {"core.agent", "_site_key", {"telegram"}},
        {"core.agent", "_phone_site_for", {"telegram"}},
        {"core.agent", "_strip_wake", {"vantorix amazon khol"}},
        {"core.agent", "_clean_name", {"tavish ji"}},
        {"core.agent", "_focus_command", {"phone pe focus kar"}},
        {"core.agent", "_spoken_domain", {"amazon dot com khol"}},
        {"core.agent", "_web_question", {"aaj gold rate kya hai"}},
        {"core.agent", "_scroll_direction", {"neeche scroll karo"}},
        {"core.agent", "_contact_ask", {"whatsapp pe check kar tavish naam ka mera koi friend hai"}},
        {"core.agent", "_site_command", {"meri dukaan ki website bana"}},
        {"core.live", "yes_no", {"haan bhej do"}},
        {"core.live", "yes_no", {"nahi rehne do"}},
        {"core.live", "assent", {"confirm hai"}},
        {"core.live", "noise_heard", {"AI 대화 종료"}},
        {"core.live", "needs_yes", {"whatsapp_message", str_map({{"to", "tavish"}, {"message", "hi"}}), ""}},
        {"core.live", "fix_name",
         {"whatsapp_message", str_map({{"to", "Oshma"}, {"message", "ok"}}), "Ilesh Oshma Bhai ko message karo aur bol ok"}},
        {"core.pc", "_is_self_or_desktop", {"Vantorix"}},
    };
    return p;
  }();
  return probes;
}

std::string probe_key(const Probe& p) {
  return p.component + "." + p.function + pyprint::repr(pyprint::tuple(p.args));
}

std::string run_probe(const Probe& p, const wiring::Registry& r) {
  try {
    wiring::ProbeFn call = r.probe_fn(p.component, p.function);
    if (!call) throw AttributeError("module '" + p.component + "' has no attribute '" + p.function + "'");
    return text::cut(pyprint::repr(call(p.args)), 400);
  } catch (const std::exception& e) {
    return "ERR " + text::cut(_failure_text(e), 200);
  }
}

json _logic_probes() {
  json out = json::object();
  wiring::Registry& r = wire_program();
  for (const Probe& p : LOGIC_PROBES()) out[probe_key(p)] = run_probe(p, r);
  try {
    std::vector<std::pair<std::string, long long>> tools;
    for (const agent::Tool& t : agent::TOOLS)
      tools.emplace_back(t.name, static_cast<long long>(text::len(text::strip(t.description))));
    std::sort(tools.begin(), tools.end());
    std::vector<Value> items;
    for (auto& t : tools) items.push_back(Value(t));
    out["TOOLS"] = pyprint::repr(pyprint::list(std::move(items)));
    auto declarations = r.live_declarations();
    if (!declarations) throw AttributeError("module 'core.live' has no attribute 'tool_declarations'");
    auto [count, blank] = declarations();
    out["LIVE declarations"] = std::to_string(count) + " (khaali description: " + std::to_string(blank) + ")";
  } catch (const std::exception& e) {
    out["TOOLS"] = "ERR " + text::cut(_failure_text(e), 200);
  }
  return out;
}

}  // namespace vantorix_main
