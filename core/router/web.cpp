// Persona and reply-language switches, links of the last web answer, and questions for the web.
#include "base/print.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/repair_face.h"
#include "core/agent/speech_face.h"
#include "core/agent/text_types.h"
#include "core/agent/web_face.h"
#include "core/language/tables/words.h"
#include "core/router/rules.h"

namespace router {

namespace {

bool said(const agent::MaybeText& r) { return r && !r->empty(); }

// Replies that carry no answer are never written down.
bool no_answer(std::string_view a) {
  for (std::string_view p : {"I could not", "Which city", "What should", "I found results"})
    if (a.substr(0, p.size()) == p) return true;
  return false;
}

}  // namespace

Step persona_web_rules(Turn& t) {
  // 1. Persona, 2. reply language, 3. a link of the last web answer.
  if (agent::MaybeText r = seams::speech->persona_command(t.orig); said(r)) return answer(std::move(r));
  if (agent::MaybeText r = seams::repair->lang_command(t.orig); said(r)) return answer(std::move(r));
  if (agent::MaybeText r = seams::web->open_link_command(t.orig); said(r)) return answer(std::move(r));

  // 4. A short follow-up to the last web subject, unless it is a web question of its own.
  if (agent::MaybeText q = seams::web->web_followup(t.orig); said(q) && !said(seams::web->web_question(t.orig)))
    return answer(seams::web->web_answer_q(t.orig, *q));

  // 5. A question for the web; written into Notepad too when asked and the answer has sources.
  if (!said(seams::web->web_question(t.orig))) return pass();
  std::string ans = tool("web_answer", {{"question", t.orig}});
  if (agent::NOTEPADISH_RE().search(t.orig) && agent::WEB_WRITE_RE().search(t.orig)) {
    json sources = agent::_last_web.get("sources", json::array());
    if (agent::truthy(sources) && !no_answer(ans)) {
      try {
        (void)seams::web->web_note(t.orig, ans, sources);
        ans += " I have put it in Notepad too.";
      } catch (const std::exception& e) {
        print::line("[web] note failed: " + text::cut(e.what(), 120));
      }
    }
  }
  return answer(ans);
}

}  // namespace router
