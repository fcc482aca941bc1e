// Commands whose shape is clear early: focus, writing, voice, smart home, stopping the song,
// the site builder, contact and find-in-app questions, page questions and AI-held calls.
#include "base/text.h"
#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/find_face.h"
#include "core/agent/text_types.h"
#include "core/agent/sites_face.h"
#include "core/agent/smart_home_face.h"
#include "core/agent/speech_face.h"
#include "core/agent/web_face.h"
#include "core/language/tables/words.h"
#include "core/router/rules.h"

namespace router {

const re::Pattern& STOP_SONG_RE() {
  static const re::Pattern p(
      R"(\b(?:gaana|gana|gaane|gane|gaano|song|songs|music|gaanaa)\b.{0,40}?\b(?:band|bandh|stop|rok\w*|ruk\w*|pause|hata\w*|bas|off)\b|\b(?:band|bandh|stop|rok\w*|pause)\b.{0,25}?\b(?:gaana|gana|gaane|song|music)\b)",
      re::I);
  return p;
}
const re::Pattern& ANOTHER_SONG_RE() {
  static const re::Pattern p(
      R"(\b(?:doosra|dusra|agla|agle|next|koi\s+aur|aur\s+koi|change|badal\w*|lagao|laga\s*do|chalao|chala\s*do|bajao|sunao)\b)",
      re::I);
  return p;
}
const re::Pattern& PAGE_Q_RE() {
  static const re::Pattern p(
      R"(\b(?:kya|kaun|kon|konse|kaunse|kitne|kitna|which|what|list|bata\w*|btao|available|model|models|naam|names)\b)",
      re::I);
  return p;
}
const re::Pattern& PAGE_ASK_RE() {
  static const re::Pattern p(
      R"(\b(?:scan|skan|dekh|dekho|padh|padho|read|check)\w*\b.{0,60}?\b(?:page|screen|yahan|yaha|isme|ismein|amazon|flipkart|website|site|list)\b|\b(?:page|screen)\s+(?:pe|par|pr|mein|me)\b.{0,40}?\b(?:kya|kaun|kon|kitne|which|what)\b)",
      re::I);
  return p;
}

namespace {

std::string text_of(const json& v) { return v.is_string() ? v.get<std::string>() : ""; }

}  // namespace

Step early_rules(Turn& t) {
  bool question = t.question;

  // 1. Focus on the phone or the PC.
  if (std::optional<std::string> kind = agent::_focus_command(t.low)) return answer(agent::_switch_focus(*kind));

  // 2. A text to write.
  if (std::optional<json> req = seams::web->parse_write_request(t.orig); req && !question) {
    std::string topic = text_of(req->value("topic", json("")));
    if (topic.empty()) return answer("Which topic should I write about, sir?");
    return answer(tool("write_document",
                       {{"topic", topic}, {"words", req->value("words", json(450))}, {"language", req->value("lang", json("English"))}}));
  }

  // 3. Voice, 4. smart home (a smart-home reply counts as a tool run).
  if (agent::MaybeText r = seams::speech->voices_handle(t.orig); r && !r->empty()) return answer(std::move(r));
  if (agent::MaybeText r = seams::smart_home->handle(t.orig); r && !r->empty()) {
    agent::_current.set("tool_ran", true);
    return answer(std::move(r));
  }

  // 5. Stop the song, unless another one is asked for.
  if (!question && STOP_SONG_RE().search(t.low) && !ANOTHER_SONG_RE().search(t.low)) return answer(tool("stop_music"));

  // 6. The site builder.
  if (auto [kind, request] = seams::sites->site_command(t.orig); kind && !kind->empty()) {
    if (*kind == "ask") return answer(std::string(agent::SITE_ASK));
    if (*kind == "build") return answer(tool("build_website", {{"request", request.value_or("")}}));
    return answer(tool("update_website", {{"change", request.value_or("")}}));
  }

  // 7. Is there such a contact, 8. find something inside an app.
  if (agent::MaybeText name = seams::find_skill->contact_ask(t.orig); name && !name->empty())
    return answer(tool("contact_exists", {{"name", *name}, {"app", seams::find_skill->find_app(t.orig).value_or("")}}));
  if (auto [what, app] = seams::find_skill->find_question(t.orig); what && !what->empty())
    return answer(tool("find_in_app", {{"what", *what}, {"app", app.value_or("")}, {"question", t.orig}}));

  // 9. A question about the page, with a scroll first when one is asked for.
  if (PAGE_Q_RE().search(t.orig)) {
    if (agent::SCROLL_WORD_RE().search(t.low)) {
      bool up = agent::SCROLL_UP_RE().search(t.low) && !agent::SCROLL_DOWN_RE().search(t.low);
      (void)tool("scroll_page", {{"direction", up ? "up" : "down"}});
      return answer(tool("page_answer", {{"question", t.orig}}));
    }
    if (PAGE_ASK_RE().search(t.orig)) return answer(tool("page_answer", {{"question", t.orig}}));
  }

  // 10. A call the assistant holds for the user.
  if (auto [who, goal] = seams::calling->parse_ai_call(t.orig); who && !who->empty() && !question)
    return answer(tool("ai_call", {{"who", *who}, {"goal", goal.value_or("")}}));
  return pass();
}

}  // namespace router
