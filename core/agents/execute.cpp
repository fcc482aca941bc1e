// From a plan to the device: the element the plan points at, the executor's own question, and
// the action carried out by a step executor or by the phone's actions one by one.
#include "base/pyprint.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agents/agents.h"

namespace vision_agent {

namespace {

bool present(const Plan& plan, const char* key) { return plan.contains(key) && agent::truthy(plan[key]); }

std::string text_of(const Plan& plan, const char* key, const std::string& def = "") {
  return present(plan, key) ? pyprint::str(plan[key]) : def;
}

const char* const NO_SECRETS = "I will not type a PIN or password";

}  // namespace

std::string _action_repr(const Plan& plan) {
  return plan.contains("action") ? pyprint::repr(plan["action"]) : std::string("None");
}

Element _resolve(const ScreenScan& scan, const Plan& plan) {
  using namespace screen::universal_scanner;
  std::optional<std::string> eid;
  if (present(plan, "id")) eid = pyprint::str(plan["id"]);
  else if (present(plan, "element")) eid = pyprint::str(plan["element"]);
  if (eid)
    if (auto el = find(scan, *eid)) return el;
  for (const char* k : {"text_of", "target", "label"}) {
    if (!present(plan, k)) continue;
    if (auto el = find_text(scan, pyprint::str(plan[k]))) return el;
    break;
  }
  if (plan.value("action", json()) == "tap" && present(plan, "text") && !eid)
    return find_text(scan, pyprint::str(plan["text"]));
  return std::nullopt;
}

Result _execute(Executor& ex, const ScreenScan& scan, const Plan& plan, const Element& el, const std::string& goal) {
  const json action = plan.contains("action") ? plan["action"] : json();
  bool typing = action == "type";
  if (typing && ((el && _is_secret_box(*el)) || _is_pin_text(text_of(plan, "text"), goal)))
    return {false, NO_SECRETS};
  if (auto* step = dynamic_cast<StepExecutor*>(&ex)) return step->execute(scan, plan, el);
  auto* phone = dynamic_cast<PhoneActions*>(&ex);
  if (!phone) return {false, "unknown action " + _action_repr(plan)};
  if (action == "open_app") return phone->open_app(text_of(plan, "app"));
  if (action == "open_url") return phone->open_url(text_of(plan, "url"));
  if (action == "press") return phone->press(text_of(plan, "key", "enter"));
  if (action == "swipe") return phone->swipe(text_of(plan, "direction", "up"));
  if (action == "tap") {
    if (!el) return {false, "no such element on screen"};
    return phone->tap((*el)["x"].get<double>(), (*el)["y"].get<double>());
  }
  if (typing) {
    std::string t = plan.contains("text") && !plan["text"].is_null() ? pyprint::str(plan["text"]) : "";
    if (scan.is_object() && scan.value("screen_type", json()) == "lock_screen") return {false, NO_SECRETS};
    if (el) {
      Result tapped = phone->tap((*el)["x"].get<double>(), (*el)["y"].get<double>());
      if (!tapped.first) return tapped;
      if (SETTLE != 0) _sleep(0.3);
    }
    return phone->type(t);
  }
  if (action == "wait") return phone->wait(plan.contains("seconds") ? plan["seconds"] : json(1));
  return {false, "unknown action " + _action_repr(plan)};
}

std::string ex_confirm(const TaskContext& ctx, const ScreenScan& scan, const Plan& plan, const Element& el) {
  auto* c = dynamic_cast<Confirmer*>(ctx.executor.get());
  if (!c) return "";
  try {
    return c->confirm_text(ctx.goal, scan, plan, el);
  } catch (const std::exception&) {
    return "";  // a failing question never blocks a step
  }
}

}  // namespace vision_agent
