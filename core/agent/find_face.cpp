#include "core/agent/find_face.h"

namespace seams {

FindSkill find_stand_ins() {
  return {
      .contact_ask = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .find_app = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .find_question = [](const std::string&) { return FindRequest{}; },
  };
}

}  // namespace seams
