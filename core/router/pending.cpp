// Forgetting a learned alias, the answers to call and message confirmations, and the spoken
// switch for confirming calls to bare numbers.
#include "base/text.h"
#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/agent/text_types.h"
#include "core/router/rules.h"

namespace router {

const re::Pattern& FORGET_RE() {
  static const re::Pattern p(
      R"(^\W*(?:(?:ok|okay|bro|bhai)\s+)*(?:forget|bhool\s*ja(?:o)?|bhul\s*ja(?:o)?)\s+(?:contact\s+)?(?P<w1>.+?)\s*[.!?]*$|^\W*(?P<w2>.+?)\s+(?:ko\s+)?(?:bhool|bhul)\s*ja(?:o)?\s*[.!?]*$)",
      re::I);
  return p;
}
const re::Pattern& NUM_CONFIRM_CMD_RE() {
  static const re::Pattern p(
      R"(^\W*(?:number|no\.?|num)\s*(?:call\s*)?confirm(?:ation)?\s*(?P<on>on|off|chalu|band|karo|mat)\W*$)", re::I);
  return p;
}

Step answer_rules(Turn& t) {
  // 1. Forget a learned alias ("it", "sab" and the like are never a name).
  std::optional<re::Match> forget;
  if (agent::_may_hold(t.orig, {"forget", "bhool", "bhul"})) forget = FORGET_RE().match(text::strip(t.orig));
  if (auto& m = forget) {
    std::string name = m->group("w1");
    if (name.empty()) name = m->group("w2");
    name = text::strip(name, " .");
    static const std::string_view never[] = {"it", "this", "that", "all", "everything", "sab", "ye", "yeh"};
    std::string key = text::lower(name);
    bool keep = name.empty();
    for (std::string_view w : never) keep = keep || key == w;
    if (!keep) {
      int gone = agent::contacts()->forget(name);
      if (gone > 0) return answer("Forgotten, sir -- I will ask again for '" + name + "'.");
      return answer("I had nothing saved for '" + name + "', sir.");
    }
  }

  // 2. and 3. The answer to an open call or message confirmation.
  std::string said = !t.low.empty() ? t.low : text::lower(t.text);
  if (agent::MaybeText r = seams::calling->pending_call_answer(said)) return answer(std::move(r));
  if (agent::MaybeText r = seams::calling->pending_msg_answer(said)) return answer(std::move(r));

  // 4. Confirm calls to bare numbers, or not.
  std::optional<re::Match> confirm;
  if (agent::_may_hold(t.low, {"confirm"})) confirm = NUM_CONFIRM_CMD_RE().match(t.low);
  if (auto& m = confirm) {
    std::string w = text::lower(m->group("on"));
    bool on = w == "on" || w == "chalu" || w == "karo";
    agent::_number_confirm.set("on", on);
    return answer(on ? "I will ask before calling a number, sir." : "I will call numbers directly, sir.");
  }
  return pass();
}

}  // namespace router
