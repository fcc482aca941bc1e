// Requests to let the assistant hold a call: the spoken form, the tool that parks the goal and
// dials, and the hand-over to the AI-held call once its own dial went through.
#include <mutex>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/calls/ai_call.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/internal.h"

namespace calling {

namespace {

std::mutex g_mu;
json g_goal = {{"goal", ""}, {"who", ""}, {"at", 0.0}, {"id", ""}};
long g_next_id = 0;
thread_local std::string t_dialing_for;

void disarm_locked() { g_goal = {{"goal", ""}, {"who", ""}, {"at", 0.0}, {"id", ""}}; }

constexpr std::string_view AI_CALL_ASK =
    R"((?:pooch\w*|puch\w*|bata\w*|bol\w*|keh\w*|kah\w*|baat\w*|ask\w*|tell\w*|inform\w*|confirm\w*|check\w*|order\w*))";

const re::Pattern& AI_CALL_RE() {
  static const re::Pattern p(
      std::string(R"(^(?:(?:ok|okay|please|plz|bro|bhai|hey|vantorix|ai)\s+)*(?:ai\s+se\s+)?(?P<who>[\w .']{2,30}?)\s+ko\s+(?:ai\s+se\s+)?(?:phone|call|fon)\s*(?:karke|kar\s*ke|krke|kr\s*ke|lagake|laga\s*ke|lga\s*ke|karo|kar|kro|kr|lagao)\s+(?:aur\s+|and\s+|or\s+)?(?P<goal>.*\b)") +
          std::string(AI_CALL_ASK) + R"(\b.*)$)",
      re::I);
  return p;
}

const re::Pattern& AI_CALL_EN_RE() {
  static const re::Pattern p(
      R"(^(?:(?:ok|okay|please|plz|hey|vantorix)\s+)*call\s+(?P<who>[\w .']{2,30}?)\s+and\s+(?P<goal>(?:ask|tell|say|check|confirm|inform|let)\b.+)$)",
      re::I);
  return p;
}

}  // namespace

namespace goal {

const std::string& current() { return t_dialing_for; }

DialFor::DialFor(std::string id) : saved_(std::move(t_dialing_for)) { t_dialing_for = std::move(id); }
DialFor::~DialFor() { t_dialing_for = std::move(saved_); }

std::string after_dial(const std::string& name, const std::string& serial) {
  std::string what, goal_text;
  {
    std::lock_guard<std::mutex> g(g_mu);
    double at = g_goal["at"].get<double>();
    if (at == 0.0 || agent::now_seconds() - at >= AI_GOAL_LIFE) return "";
    if (t_dialing_for.empty() || g_goal["id"].get<std::string>() != t_dialing_for) {
      disarm_locked();  // another dial overtook the one the goal was parked for
      return "";
    }
    goal_text = g_goal["goal"].get<std::string>();
    disarm_locked();
  }
  ai_call::start(name, goal_text, serial);
  agent::_current.set("tool_ran", true);
  return " I will talk as soon as they pick up -- keep the phone on speaker, close to the PC.";
}

void drop(const std::string& id) {
  if (id.empty()) return;
  std::lock_guard<std::mutex> g(g_mu);
  if (g_goal["id"].get<std::string>() == id) disarm_locked();
}

}  // namespace goal

json pending_ai_call() {
  std::lock_guard<std::mutex> g(g_mu);
  return {{"goal", g_goal["goal"]}, {"who", g_goal["who"]}, {"at", g_goal["at"]}};
}

void _reset_pending_ai_call() {
  std::lock_guard<std::mutex> g(g_mu);
  disarm_locked();
}

std::optional<std::pair<std::string, std::string>> _parse_ai_call(std::string_view orig) {
  static const re::Pattern refuse(R"(\b(?:video|whatsapp|wa)\b)", re::I);
  static const re::Pattern fillers(R"(^(?:(?:ok|okay|please|plz|bro|bhai|hey|vantorix)\s+)*(?:ai\s+(?:se\s+)?)?)", re::I);
  static const re::Pattern pronoun(R"((?:mujhe|muje|me|main|mai|isko|usko|ise|use))", re::I);
  std::string t = text::strip(orig);
  if (refuse.search(t)) return std::nullopt;
  t = fillers.sub("", t, 1);
  auto m = AI_CALL_RE().match(t);
  if (!m) m = AI_CALL_EN_RE().match(t);
  if (!m) return std::nullopt;
  std::string who = text::strip(m->group("who"), " ,.");
  if (who.empty() || pronoun.fullmatch(who)) return std::nullopt;
  return std::make_pair(who, text::strip(m->group("goal"), " ,."));
}

std::string ai_call(const std::string& who, const std::string& goal_text) {
  if (ai_call::active()) return "An AI call is already running, sir.";
  if (text::strip(who).empty()) return "Who should I call, sir?";
  std::string id;
  {
    std::lock_guard<std::mutex> g(g_mu);
    id = "goal-" + std::to_string(++g_next_id);
    g_goal = {{"goal", text::strip(goal_text)}, {"who", text::strip(who)}, {"at", agent::now_seconds()}, {"id", id}};
  }
  Dialled out;
  {
    goal::DialFor carry(id);
    out = _phone_call(who);
  }
  std::lock_guard<std::mutex> g(g_mu);
  if (g_goal["id"].get<std::string>() == id && g_goal["at"].get<double>() != 0.0 && out.no_phone) {
    disarm_locked();
    return "Connect your phone first, sir -- the AI call goes out from your phone, on speaker, next to the PC.";
  }
  return out.said;
}

}  // namespace calling
