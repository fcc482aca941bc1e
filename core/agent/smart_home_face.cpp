#include "core/agent/smart_home_face.h"

namespace seams {

SmartHome smart_home_stand_ins() {
  return {
      .handle = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .question_at = [] { return 0.0; },
      .drop_question = [] {},
  };
}

}  // namespace seams
