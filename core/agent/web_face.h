#pragma once
// What other subsystems call of the web answers: the conversation subject, the readers of web
// questions, follow-ups, link commands and write requests, the forced web answer and its note,
// and the model call with the spoken clean-up that the screen answers share.
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/agent/face.h"

namespace seams {

struct WebSkill {
  // The first run of capitalised words of a reply that names a subject, or no value.
  Slot<std::optional<std::string>(const std::string& reply)> subject_from_reply;
  // Stores the conversation subject (subject, kind, query).
  Slot<void(const std::string& subject, const std::string& kind, const std::string& query)> remember_subject;
  // The conversation-subject paragraph for the system text ("" without a fresh subject).
  Slot<std::string()> subject_note;
  // The subject when it was set less than `within` seconds ago, else no value.
  Slot<std::optional<std::string>(double within)> fresh_subject;
  // The product words of a subject ("" when it names none).
  Slot<std::string(const std::string& query)> product_of;
  // The query when the utterance asks for current facts from the web, else no value.
  Slot<std::optional<std::string>(const std::string& text)> web_question;
  // {topic, words, lang} of a request to have a text written, or no value.
  Slot<std::optional<nlohmann::ordered_json>(const std::string& text)> parse_write_request;
  // Opens a link of the last web answer (or a search for its subject): the sentence, or no value.
  Slot<std::optional<std::string>(const std::string& text)> open_link_command;
  // A web query made of the last web subject and a short follow-up, or no value.
  Slot<std::optional<std::string>(const std::string& text)> web_followup;
  // (question, query): the web answer for a forced query.
  Slot<std::string(const std::string& question, const std::string& query)> web_answer_q;
  // (question, answer, [[title, url], ...]): saves the answer as a note and shows it; the saved
  // file's path. Throws when it cannot, so no note is ever claimed.
  Slot<std::string(const std::string& question, const std::string& answer, const nlohmann::ordered_json& sources)>
      web_note;
  // (system, prompt) -> (answer, "gemini" or "groq"); two empty texts when no model answered.
  Slot<std::pair<std::string, std::string>(const std::string& system, const std::string& prompt)> answer_llm;
  // A model's answer made fit to be spoken (one plain line without links, marks or citations).
  Slot<std::string(const std::string& answer)> clean_answer;
};

// No subject, nothing read, NOT_READY for the forced answer, no note, no model, the answer as it is.
WebSkill web_stand_ins();
inline Face<WebSkill> web{"web", web_stand_ins};

}  // namespace seams
