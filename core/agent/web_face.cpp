#include "core/agent/web_face.h"

#include <stdexcept>

#include "core/agent/tables/tools.h"

namespace seams {

WebSkill web_stand_ins() {
  using Maybe = std::optional<std::string>;
  return {
      .subject_from_reply = [](const std::string&) -> Maybe { return std::nullopt; },
      .remember_subject = [](const std::string&, const std::string&, const std::string&) {},
      .subject_note = [] { return std::string(); },
      .fresh_subject = [](double) -> Maybe { return std::nullopt; },
      .product_of = [](const std::string&) { return std::string(); },
      .web_question = [](const std::string&) -> Maybe { return std::nullopt; },
      .parse_write_request = [](const std::string&) -> std::optional<nlohmann::ordered_json> { return std::nullopt; },
      .open_link_command = [](const std::string&) -> Maybe { return std::nullopt; },
      .web_followup = [](const std::string&) -> Maybe { return std::nullopt; },
      .web_answer_q = [](const std::string&, const std::string&) { return std::string(agent::NOT_READY); },
      .web_note = [](const std::string&, const std::string&, const nlohmann::ordered_json&) -> std::string {
        throw std::runtime_error("notes are not connected");
      },
      .answer_llm = [](const std::string&, const std::string&) { return std::pair<std::string, std::string>(); },
      .clean_answer = [](const std::string& answer) { return answer; },
  };
}

}  // namespace seams
