// The step loop both screen agents share, the one pause record of the process, and the end of
// a task.
#include <fmt/format.h>
#include <fmt/printf.h>

#include "base/pyprint.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agents/agents.h"
#include "core/phones/phones.h"

namespace vision_agent {

namespace {

std::mutex g_pending_mu;
Pending g_pending;

const std::vector<std::string>& EXPECT_CHANGE() {
  static const std::vector<std::string> a = {"tap",      "press",    "swipe",  "open_app", "open_url",
                                             "click",    "click_on", "switch", "scroll"};
  return a;
}

std::string cut_text(const Plan& plan, const char* key, const std::string& def, size_t n) {
  std::string v = plan.contains(key) && agent::truthy(plan[key]) ? pyprint::str(plan[key]) : def;
  return text::cut(v, n);
}

std::string el_field(const ScanElement& el, const char* key) {
  return el.contains(key) && el[key].is_string() ? el[key].get<std::string>() : "";
}

// The phone's plain-words reason when it is gone from the phone list, else "".
std::string phone_gone(const std::optional<std::string>& serial) {
  if (!serial) return "";
  try {
    auto ids = phones::list_devices();
    if (std::find(ids.begin(), ids.end(), *serial) != ids.end()) return "";
    std::string why = phones::last_error(*serial);
    return why.empty() ? "the phone is not reachable over ADB right now -- please reconnect it" : why;
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

std::pair<std::optional<std::string>, std::string> _task_phone() {
  try {
    json picked = agent::devices()->target("phone");
    if (picked.is_array() && picked.size() == 1) picked = picked[0];
    if (picked.is_string() && !picked.get<std::string>().empty()) return {picked.get<std::string>(), ""};
    if (picked.is_array() && !picked.empty())
      return {std::nullopt, "Several phones are selected, sir -- pick one for this, then ask me again."};
  } catch (const std::exception&) {
    // no selection to read: the phone list decides
  }
  std::vector<std::string> ids;
  try {
    ids = phones::unique_devices();
  } catch (const std::exception&) {
    ids.clear();
  }
  if (ids.size() == 1) return {ids.front(), ""};
  if (ids.empty()) return {std::nullopt, "No phone is connected, sir."};
  return {std::nullopt, "Several phones are connected, sir -- pick one for this, then ask me again."};
}

Pending _pending() {
  std::lock_guard<std::mutex> g(g_pending_mu);
  return g_pending;
}

void _set_pending(const Task& ctx, const std::string& kind) {
  double at = _now();
  std::lock_guard<std::mutex> g(g_pending_mu);
  g_pending = Pending{ctx, kind, at};
}

void _clear_pending() {
  std::lock_guard<std::mutex> g(g_pending_mu);
  g_pending = Pending{};
}

std::string _hold(const Task& task, const Plan& plan, const json& element, const std::string& question) {
  TaskContext& ctx = *task;
  ctx.status = "waiting_confirm";
  ctx.pending_plan = plan;
  ctx.pending_element = element;
  ctx.asked = question;
  _set_pending(task, "confirm");
  return question;
}

std::string _finish(TaskContext& ctx, const std::string& status, const std::string& msg) {
  ctx.status = status;
  ctx.message = msg;
  _clear_pending();
  return msg;
}

ScreenScan _step(TaskContext& ctx, Executor& ex, const Scanner& sc, const ScreenScan& scan, const Plan& plan,
                 const Element& el) {
  auto [ok, note] = _execute(ex, scan, plan, el, ctx.goal);
  const json action = plan.contains("action") ? plan["action"] : json();
  if (ok && (action == "tap" || action == "click") && el && _is_send(*el)) ctx.sends += 1;
  _sleep(SETTLE);
  ScreenScan after = sc();
  bool changed = screen::universal_scanner::changed(scan, after);
  const auto& expect = EXPECT_CHANGE();
  if (ok && !changed && action.is_string() &&
      std::find(expect.begin(), expect.end(), action.get<std::string>()) != expect.end()) {
    _sleep(2 * SETTLE);
    after = sc();
    changed = screen::universal_scanner::changed(scan, after);
  }
  ctx.add(plan, ok ? std::string("ok") : note, scan.is_object() && scan.contains("screen_type") ? scan["screen_type"] : json(),
          changed);
  return after;
}

std::string _loop(const Task& task, std::optional<ScreenScan> scan) {
  TaskContext& ctx = *task;
  bool on_phone = !ctx.executor || !ctx.scanner;
  if (on_phone && !ctx.serial && ctx.target != "pc") {
    auto [id, why] = _task_phone();
    if (!id) return _finish(ctx, "failed", why);
    ctx.serial = id;
  }
  std::shared_ptr<Executor> ex = ctx.executor;
  if (!ex) ex = std::make_shared<action_executor::PhoneExecutor>(ctx.serial);
  Scanner sc = ctx.scanner;
  if (!sc) sc = [serial = ctx.serial] { return screen::universal_scanner::scan(serial); };
  Planner brain = ctx.brain ? ctx.brain : Planner(_plan_llm);
  for (;;) {
    if (ctx.timed_out())
      return _finish(ctx, "failed", fmt::format("Time is up, sir -- I stopped after {} steps.", ctx.steps_done()));
    if (ctx.steps_left() <= 0)
      return _finish(ctx, "failed", fmt::format("That took more than {} steps, sir -- I stopped.", ctx.max_steps));
    if (!scan) scan = sc();
    if (scan->is_object() && scan->value("screen_type", json()) == "lock_screen") {
      ctx.lock_waits += 1;
      if (ctx.lock_waits > 3) return _finish(ctx, "cancelled", "Your phone is still locked, sir -- I cancelled the task.");
      ctx.status = "waiting_unlock";
      _set_pending(task, "unlock");
      return "Your phone is locked, sir. Please unlock it and say 'done' -- I will carry on from there.";
    }
    Plan plan = _ask_plan(brain, ctx, *scan);
    json action = plan["action"];
    if (action == "done") return _finish(ctx, "done", cut_text(plan, "message", "Done, sir.", 160));
    if (action == "fail")
      return _finish(ctx, "failed",
                     fmt::format("I could not do that, sir -- {}.", cut_text(plan, "reason", "it did not work", 120)));
    if (action == "ask") {
      std::string q = cut_text(plan, "question", "What should I do next, sir?", 200);
      static const re::Pattern internals(R"(\b(?:element|id|ids|resource|rid|json|dump|node|xml)\b)", re::I);
      if (internals.search(q))
        return _finish(ctx, "failed",
                       fmt::format("I could not find that on the {}, sir.", ctx.target == "pc" ? "screen" : "phone's screen"));
      ctx.status = "waiting_answer";
      ctx.asked = q;
      _set_pending(task, "answer");
      return q;
    }
    Element el = _resolve(*scan, plan);
    bool tap = action == "tap" || action == "click";
    const bool send = tap && el && _is_send(*el);
    // A held send remembers the chat in front, so a yes sends only into that chat.
    const std::string chat = send ? _chat_title(*scan) : "";
    auto hold = [&](const json& element, const std::string& question) {
      ctx.asked_chat = chat;
      return _hold(task, plan, element, question);
    };
    std::string own = ex_confirm(ctx, *scan, plan, el);
    if (!own.empty()) return hold(el ? *el : json(), own);
    if (send) {
      if (ctx.sends >= 1) return _finish(ctx, "done", "Sent, sir.");
      // Asked once per chat: after a yes, a send planned anew into another chat is asked again.
      bool agreed = ctx.send_ok && chat == ctx.asked_chat;
      if (!chat.empty() && !agreed && !_name_in_goal(ctx.goal, chat)) {
        ctx.send_ok = true;
        return hold(*el, fmt::format("Send this to {}, sir? Say yes or no.", text::cut(chat, 40)));
      }
    }
    // A described click is as risky as its description.
    std::string described = action == "click_on" ? cut_text(plan, "what", cut_text(plan, "text", "", 200), 200) : "";
    if ((tap && el && _needs_confirm(ctx.goal, *el)) || (!described.empty() && _is_risky_text(described))) {
      std::string what = el && tap ? el_field(*el, "text") : described;
      if (what.empty() && el && tap) what = el_field(*el, "resource_id");
      if (what.empty()) what = "that";
      return hold(tap && el ? *el : json(),
                  fmt::sprintf(ctx.target == "pc" ? "Click '%s' on the PC, sir? Say yes or no."
                                                  : "Tap '%s' on your phone, sir? Say yes or no.",
                               text::cut(what, 40)));
    }
    scan = _step(ctx, *ex, sc, *scan, plan, el);
    // A failed phone action may mean the phone is gone: end with its reason instead of planning on.
    if (ctx.target != "pc" && !ctx.executor && ctx.history.back()["result"] != "ok") {
      std::string gone = phone_gone(ctx.serial);
      if (!gone.empty())
        return _finish(ctx, "failed", fmt::format("I stopped the task, sir -- {}.", text::rstrip(gone, ".")));
    }
  }
}

}  // namespace vision_agent
