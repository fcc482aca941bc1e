#include "core/agent/repair_face.h"

#include <algorithm>

#include "base/regex.h"
#include "base/text.h"

namespace seams {

namespace {

using Words = Repair::Words;

std::string lang_note() {
  return "\n\nREPLY LANGUAGE: English. If the user asks you to reply in Hindi or Hinglish, call the tool "
         "set_reply_language with that language.";
}

std::string gemini_stt_prompt(const Words& vocab) {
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

bool wants_second_ear(const std::string& heard, const nlohmann::ordered_json&, const Words&) {
  static const re::Pattern second_ear(R"(\b(?:message|messages|msg|massage|messej|bhej\w*|send|call|reply)\b)",
                                      re::I);
  // Without the repair's judgement every unclear reading is worth a second try.
  if (heard == "__UNCLEAR__") return true;
  if (heard.empty() || text::startswith(heard, "__")) return false;
  return second_ear.search(heard).has_value();
}

std::string clean_second(const std::string& raw, const Words&) {
  static const re::Pattern noise_tag(R"(^[\[(<*].{0,40}[\])>*]$)");
  std::string t = text::strip(raw);
  t = text::strip(text::strip(t, "\"'“”"));
  t = text::rstrip(t, " \t\r\n.,!?;:।");
  if (noise_tag.fullmatch(t)) return "";
  return t;
}

bool second_fits(const std::string& heard, const std::string& got) {
  if (heard == "__UNCLEAR__") return true;
  long a = static_cast<long>(text::split(heard).size());
  long b = static_cast<long>(text::split(got).size());
  if (b > std::max(2 * a, a + 4)) return false;
  if (2 * b < a) return false;
  return true;
}

}  // namespace

Repair repair_stand_ins() {
  return {
      .repair_heard = [](const std::string& t) { return t; },
      .flair = [](const std::string& reply) { return reply; },
      .lang_note = lang_note,
      .persona_note = [] { return std::string(); },
      .lang_command = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .live_vocab = [] { return Words{}; },
      .gemini_stt_prompt = gemini_stt_prompt,
      .wants_second_ear = wants_second_ear,
      .clean_second = clean_second,
      .second_fits = second_fits,
      .scroll_direction = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .all_gibberish = [](const std::string&, const std::string&) { return false; },
      .complete_command = [](const std::string&) { return false; },
      .contact_used = [](std::string_view) {},
      .name_token = [](std::string_view) { return false; },
  };
}

}  // namespace seams
