#include "core/live/wire.h"

#include "core/live/live.h"
#include "core/live/policy.h"
#include "core/live/prompt.h"

namespace live {
namespace {

using pyprint::Value;

std::string text_arg(const std::vector<Value>& a, std::size_t i) {
  return i < a.size() && a[i].kind == Value::Kind::Str ? a[i].s : std::string();
}

json map_arg(const std::vector<Value>& a, std::size_t i) {
  json out = json::object();
  if (i >= a.size() || a[i].kind != Value::Kind::Dict) return out;
  for (const auto& [k, v] : a[i].entries)
    if (k.kind == Value::Kind::Str && v.kind == Value::Kind::Str) out[k.s] = v.s;
  return out;
}

Value map_value(const json& j) { return pyprint::from_json(j); }

}  // namespace

void wire(wiring::Registry& r) {
  r.probe("core.live", "yes_no", [](const std::vector<Value>& a) { return Value(yes_no(text_arg(a, 0))); });
  r.probe("core.live", "assent", [](const std::vector<Value>& a) { return Value(assent(text_arg(a, 0))); });
  r.probe("core.live", "noise_heard", [](const std::vector<Value>& a) { return Value(noise_heard(text_arg(a, 0))); });
  r.probe("core.live", "needs_yes", [](const std::vector<Value>& a) {
    return Value(needs_yes(text_arg(a, 0), map_arg(a, 1), text_arg(a, 2)));
  });
  r.probe("core.live", "fix_name", [](const std::vector<Value>& a) {
    return map_value(fix_name(text_arg(a, 0), map_arg(a, 1), text_arg(a, 2)));
  });
  r.live_declarations([] { return declaration_counts(); });
  // The rules' patterns compile on first use; a first tool call should not pay for them.
  r.warm("live.patterns", [] {
    (void)needs_yes("vantorix_command", {{"command", "mummy ko message bhejo"}});
    (void)needs_yes("contact_pick", json::object(), "pehla wala");
    (void)fix_name("whatsapp_message", {{"to", "a"}}, "a b ko message karo");
    (void)yes_no("haan।");
  });
}

}  // namespace live
