#include "core/agent/loop_neighbours.h"

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"

namespace agent {

MaybeText _fast_route_stand_in(const Text& text) {
  _current.update(json{{"text", text}, {"question", false}, {"tool_ran", false}, {"confirmed_name", nullptr},
                       {"live", false}});
  _turn.set("n", static_cast<long long>(_turn.get_num("n")) + 1);
  return std::nullopt;
}

void _note_reply_stand_in(const Text& reply) { _turn.set("asked", text::endswith(text::rstrip(reply), "?")); }

Text _same_text(const Text& t) { return t; }
Text _empty_text() { return ""; }
MaybeText _no_answer(const Text&) { return std::nullopt; }
Words _no_words() { return {}; }
Text _no_objection(const Text&) { return ""; }
Text _no_objection2(const Text&, const json&) { return ""; }

Text _lang_note_stand_in() {
  return "\n\nREPLY LANGUAGE: English. If the user asks you to reply in Hindi or Hinglish, call the tool "
         "set_reply_language with that language.";
}

Text _gemini_stt_prompt_stand_in(const Words& vocab) {
  std::string p =
      "Transcribe this audio exactly as spoken, in whatever language it is (Hindi, English or Hinglish; "
      "Hinglish may be written in Latin letters). Write a web address as one word, kept apart from the words "
      "around it. Do not translate, do not explain, do not add punctuation: give only the transcription. If "
      "the audio is silent or unclear, give nothing at all.";
  if (!vocab.empty())
    p += "\nThese names/domains may appear -- if a word sounds like one of them, write it EXACTLY like this: " +
         text::join(vocab, ", ");
  return p;
}

bool _wants_second_ear_stand_in(const Text& heard, const json&, const Words&) {
  static const re::Pattern second_ear(R"(\b(?:message|messages|msg|massage|messej|bhej\w*|send|call|reply)\b)",
                                      re::I);
  // Without the repair subsystem's judgement every unclear reading is worth a second try.
  if (heard == "__UNCLEAR__") return true;
  if (heard.empty() || text::startswith(heard, "__")) return false;
  return second_ear.search(heard).has_value();
}

Text _clean_second_stand_in(const Text& raw, const Words&) {
  static const re::Pattern noise_tag(R"(^[\[(<*].{0,40}[\])>*]$)");
  std::string t = text::strip(raw);
  t = text::strip(text::strip(t, "\"'“”"));
  t = text::rstrip(t, " \t\r\n.,!?;:।");
  if (noise_tag.fullmatch(t)) return "";
  return t;
}

bool _second_fits_stand_in(const Text& heard, const Text& got) {
  if (heard == "__UNCLEAR__") return true;
  long a = static_cast<long>(text::split(heard).size());
  long b = static_cast<long>(text::split(got).size());
  if (b > std::max(2 * a, a + 4)) return false;
  if (2 * b < a) return false;
  return true;
}



}  // namespace agent
