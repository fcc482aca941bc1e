// The rule frame: the prologue that fills the turn record, then every rule group in order.
#include <algorithm>

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/tables/tools.h"
#include "core/router/rules.h"

namespace router {

std::string tool(std::string_view name, json args) { return agent::TOOLS.call(name, args); }

size_t word_count(std::string_view s) {
  // Counted in place: splitting the text would copy every word. Other text is decoded first,
  // as the split decodes it.
  auto count = [](const auto& chars) {
    size_t n = 0;
    bool in_word = false;
    for (auto c : chars) {
      bool space = text::isspace(static_cast<char32_t>(c));
      n += !space && !in_word;
      in_word = !space;
    }
    return n;
  };
  if (!text::is_ascii(s)) return count(text::to_u32(s));
  return count(s);
}

bool starts_with_joiner(std::string_view s) {
  std::vector<std::string> words = text::split(text::lower(s));
  if (words.empty()) return false;
  const std::string& w = words[0];
  return w == "aur" || w == "and" || w == "or" || w == "evam";
}

Reply _fast_route_inner(const std::string& text) {
  Turn t;
  t.text = text;
  t.orig = agent::_strip_wake(text);
  t.low = text::lower(t.orig);
  t.question = agent::_is_question(t.orig);
  t.now = agent::now_seconds();
  // Field by field: a literal object costs more than all the rules' pattern tests together.
  agent::_current.set_text("text", t.low);
  agent::_current.set_flag("question", t.question);
  agent::_current.set_flag("tool_ran", false);
  agent::_current.set("confirmed_name", nullptr);
  agent::_current.set_flag("live", false);

  // Called by name, not through a table: a call through a pointer that changes at every step is
  // a misprediction each time.
  Step s;
  if ((s = early_rules(t)) || (s = persona_web_rules(t)) || (s = answer_rules(t)) || (s = vision_rules(t)) ||
      (s = numbered_choice(t)) || (s = routine_rules(t)) || (s = phone_mention(t)) || (s = contact_offer(t)) ||
      (s = device_branch(t)) || (!t.phone_branch && (s = pc_site_search(t))) || (s = click_rules(t)) ||
      (s = domain_rules(t)) || (s = send_rules(t)) || (s = chat_call_rules(t)) || (s = open_chat_rules(t)) ||
      (s = open_app_rules(t)) || (s = message_check(t)) || (s = video_rules(t)) || (s = last_resorts(t)))
    return std::move(*s);
  return std::nullopt;
}

}  // namespace router
