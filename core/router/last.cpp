// The last resorts: an unknown single word, a follow-up typed into a phone search box just
// tapped, and a run of unknown words. Anything else goes on to the model.
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/agent/repair_face.h"
#include "core/agent/search_face.h"
#include "core/language/tables/words.h"
#include "core/pc/pc.h"
#include "core/router/rules.h"

namespace router {

const re::Pattern& NON_WORD_RE() {
  static const re::Pattern p(R"([^\w])");
  return p;
}
const re::Pattern& FOLLOW_WORD_RE() {
  static const re::Pattern p(R"([a-z']+)");
  return p;
}
const re::Pattern& LEADING_SEARCH_RE() {
  static const re::Pattern p(R"(^(?:search|sarch|serch|surch|chhach|such)\s+(?:kar\s+|karo\s+)?)", re::I);
  return p;
}

namespace {

bool ascii_letters(std::string_view s) {
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

bool unknown_word(Turn& t) {
  // One word first: the clean-up below runs once for every character it takes out.
  if (word_count(t.low) != 1) return false;
  std::string tok = NON_WORD_RE().sub("", t.low);
  return !tok.empty() && text::len(tok) >= 3 && ascii_letters(tok) &&
         !agent::KNOWN_WORDS.contains(tok) && !agent::_known_contact(tok) && !pc::looks_like_app(tok) &&
         !agent::_spoken_domain(t.orig);
}

Step search_box_follow_up(Turn& t) {
  if (agent::_target_dev(t.now) != "phone") return pass();
  if (t.now - agent::_search_focus.get_num("at") >= agent::life::SEARCH_FOCUS) return pass();
  size_t words = word_count(t.orig);
  if (words < 1 || words > 8 || t.question) return pass();
  if (agent::GREETING_WORDS.contains(text::strip(t.low, " .!?"))) return pass();
  for (const std::string& w : FOLLOW_WORD_RE().findall(t.low))
    if (w != "search" && agent::KNOWN_WORDS.contains(w)) return pass();

  agent::_search_focus.set("at", 0.0);
  std::string typed = text::strip(t.orig, " .!?,");
  typed = text::strip(LEADING_SEARCH_RE().sub("", typed, 1));
  if (typed.empty()) return pass();
  return answer(seams::search->phone_search_here(typed));
}

}  // namespace

Step last_resorts(Turn& t) {
  if (unknown_word(t)) return answer(std::string(UNCAUGHT));
  if (Step s = search_box_follow_up(t)) return s;
  if (seams::repair->all_gibberish(t.orig, t.low)) return answer(std::string(UNCAUGHT));
  return pass();
}

}  // namespace router
