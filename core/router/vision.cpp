// A paused phone screen task, screen tasks asked for by name, questions about the screen and the
// phones, and replies the assistant writes into the open chat.
#include "base/text.h"
#include "core/agent/agents_face.h"
#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/agent/text_types.h"
#include "core/router/rules.h"

namespace router {

const re::Pattern& VISION_CMD_RE() {
  static const re::Pattern p(
      R"(^(?:(?:vision\s*task|task\s*karo|task\s*kar|kar\s*ke\s*dikha(?:o)?)\s*[:\-]?\s*(?P<g1>.+))$|^(?P<g2>.+?)\s*[,\-]?\s*(?:kar\s*ke\s*dikha(?:o)?|vision\s*task)\s*[.!]*$)",
      re::I);
  return p;
}

ROUTER_PATTERN(SCREEN_WORD_RE, R"(\bscreen\b)")
ROUTER_PATTERN(CAPTURE_WORD_RE, R"(\b(?:record|recording|shot|screenshot)\b)")
ROUTER_PATTERN(LOOK_WORD_RE, R"(\b(?:what|kya|dikhao|dikha|padho|padh|batao|bata|describe|read|dekho|dekh|see|show)\b)")
ROUTER_PATTERN(DEVICE_WORD_RE, R"(\b(?:phone|phones|device|devices|mobile|mobiles)\b)")
ROUTER_PATTERN(OTHER_OBJECT_RE, R"(\b(?:contact|contacts|app|apps|number|message|messages|chat|chats|call)\b)")
ROUTER_PATTERN(WHICH_WORD_RE, R"(\b(?:which|kaun|kaunsa|kaunse|konsa|konse|name|list)\b)")
ROUTER_PATTERN(DEVICE_COUNT_RE, R"(\b(?:how\s+many|how\s+much|kitne|kitna|count|number\s+of|connected|jude|juda)\b)")
ROUTER_PATTERN(CONTACT_WORD_RE, R"(\b(?:contact|contacts)\b)")
ROUTER_PATTERN(CONTACT_COUNT_RE, R"(\b(?:how\s+many|how\s+much|kitne|kitna|count)\b)")
ROUTER_PATTERN(PHONE_NAME_RE, R"(\b(?:phone|mobile)\b)")
ROUTER_PATTERN(AI_WORD_RE, R"(\bai\b)")
ROUTER_PATTERN(REPLY_WORD_RE, R"((reply|jawab|jvab|jabab|chat|baat))")
ROUTER_PATTERN(AUTO_REPLY_RE, R"((auto\s*reply|khud reply|iska jawab de|isko jawab de|chat karo usse|baat karo usse))")


Step vision_rules(Turn& t) {
  // 1. A paused phone task that waits for anything but its goal (that one the entry handles).
  // A screen agent that cannot say whether it is paused has nothing paused, as at the entry.
  bool paused = false;
  try {
    paused = seams::screen_agents->pending() && seams::screen_agents->pending_kind() != std::string("goal");
  } catch (const std::exception&) {
    paused = false;
  }
  if (paused)
    if (agent::MaybeText r = seams::screen_agents->resume(t.orig)) return answer(std::move(r));

  // 2. A screen task asked for by name.
  std::optional<re::Match> task;
  if (agent::_may_hold(t.orig, {"task", "dikha"})) task = VISION_CMD_RE().match(text::strip(t.orig));
  if (auto& m = task) {
    std::string goal = m->group("g1");
    if (goal.empty()) goal = m->group("g2");
    goal = text::strip(goal, " ,.:-");
    if (!goal.empty()) {
      if (agent::_target_dev() == "pc") return answer(tool("pc_task", {{"goal", goal}}));
      return answer(tool("vision_task", {{"goal", goal}}));
    }
  }

  // 3. What is on the screen.
  if (SCREEN_WORD_RE().search(t.low) && !CAPTURE_WORD_RE().search(t.low) && LOOK_WORD_RE().search(t.low))
    return answer(tool("see_screen"));

  if (t.question) {
    // 4. Which phones are connected, and how many.
    if (DEVICE_WORD_RE().search(t.low) && !OTHER_OBJECT_RE().search(t.low)) {
      if (WHICH_WORD_RE().search(t.low)) return answer(tool("phone_inventory"));
      if (DEVICE_COUNT_RE().search(t.low)) return answer(tool("phone_count"));
    }
    // 5. How many contacts the phone has (the list as last read).
    if (CONTACT_WORD_RE().search(t.low) && CONTACT_COUNT_RE().search(t.low) &&
        (agent::_target_dev() == "phone" || PHONE_NAME_RE().search(t.low))) {
      size_t n = seams::calling->phone_contacts(false).size();
      if (n > 0) return answer("Your phone has " + std::to_string(n) + " contacts, sir.");
      return answer("I could not read the contact list from your phone, sir.");
    }
  }

  // 6. A reply the assistant writes and sends into the open chat.
  if ((AI_WORD_RE().search(t.low) && REPLY_WORD_RE().search(t.low)) || AUTO_REPLY_RE().search(t.low))
    return answer(tool("ai_reply", {{"instruction", t.text}}));
  return pass();
}

}  // namespace router
