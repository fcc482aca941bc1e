// Sending a message to one or several people, saving a dictated number, and the "yes send"
// that confirms a message waiting for it.
#include "base/print.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/messaging_face.h"
#include "core/router/rules.h"

namespace router {

const re::Pattern& SAVE_NUM_RE() {
  static const re::Pattern p(
      R"(^(?P<who>.{2,30}?)\s+(?:ka|ki|ke)\s+(?:phone\s+)?(?:number|numbr|no\.?|mobile)\s*(?:hai|he|is)?\s*[:\-]?\s*(?P<num>[\d\s\-\+()]{10,20})\s*(?:hai|he|is)?\s*[.!]*$)",
      re::I);
  return p;
}
const re::Pattern& YES_SEND_RE() {
  static const re::Pattern p(R"(\s*(haan|han|ha|yes|ok|okay|theek|thik)?\s*(bhej\s*do|bhejo|bhej|send|send\s*it|kar\s*do|karo)\s*[.!]*\s*)");
  return p;
}
const re::Pattern& PLAIN_YES_RE() {
  static const re::Pattern p(R"(\s*(haan|han|ha|yes|ok|okay)\s*[.!]*\s*)");
  return p;
}

Step send_rules(Turn& t) {
  // 1. Send to one person, or to each of several saved contacts named together.
  auto parsed = agent::_parse_send(t.orig);
  if (parsed && starts_with_joiner(parsed->first)) parsed.reset();
  if (parsed) {
    const auto& [who, message] = *parsed;
    agent::_pending_send.update(json{{"contact", nullptr}, {"at", 0.0}});
    if (std::optional<std::vector<std::string>> names = agent::_split_recipients(who); names && !names->empty()) {
      // One send that gets stuck must not stop the others: a retry would send those twice.
      std::string out;
      for (const std::string& name : *names) {
        std::string r;
        try {
          r = seams::messaging->send_to(name, message, t.orig);
        } catch (const std::exception& e) {
          print::tagged("send_to " + name, e.what(), 120);
          r = "I could not send it to " + name + ", sir -- something got stuck.";
        }
        out += (out.empty() ? "" : "  |  ") + r;
      }
      return answer(out);
    }
    std::string person = agent::_clean_name(who);
    return answer(seams::messaging->send_to(person.empty() ? who : person, message, t.orig));
  }

  // 2. A number dictated for a person, handed over as said.
  std::optional<re::Match> saved;
  if (agent::_may_hold(t.orig, {"no", "numb", "mobile"})) saved = SAVE_NUM_RE().match(t.orig);
  if (auto& m = saved) {
    std::string name = agent::_clean_name(m->group("who"));
    if (!name.empty()) return answer(tool("save_contact_number", {{"name", name}, {"number", m->group("num")}}));
  }

  // 3. "yes send" to a message that waits for it ("ok" alone is chatter to the prologue, so the
  // raw text answers when nothing else is left).
  auto said = [&t] { return !text::strip(t.low, " .!?,").empty() ? t.low : text::lower(t.text); };
  if (agent::_pending_confirm.get_bool("message") &&
      agent::now_seconds() - agent::_pending_confirm.get_num("at") < agent::life::PENDING_CONFIRM &&
      (YES_SEND_RE().fullmatch(said()) || PLAIN_YES_RE().fullmatch(said()))) {
    json m = agent::_pending_confirm.get("message");
    std::string message = m.is_string() ? m.get<std::string>() : m.dump();
    std::string person = agent::_pending_confirm.get_str("who");
    agent::_pending_confirm.update(json{{"message", nullptr}, {"who", nullptr}, {"at", 0.0}});
    // The user confirmed exactly this text, so the open-chat send takes it as said.
    agent::_current.set("confirmed_message", message);
    std::string out;
    try {
      out = tool("send_to_open_chat", {{"message", message}});
    } catch (...) {
      agent::_current.set("confirmed_message", nullptr);
      throw;
    }
    agent::_current.set("confirmed_message", nullptr);
    return answer(person.empty() ? out : out + " (you confirmed this for " + person + ")");
  }
  return pass();
}

}  // namespace router
