#include "core/agent/speech_face.h"

#include "base/text.h"

namespace seams {

Speech speech_stand_ins() {
  return {
      .voices_handle = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .persona_command = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .to_roman =
          [](std::string_view s) {
            std::string t = text::replace(text::replace(s, "\u0965", "."), "\u0964", ".");
            return text::normalize_spaces(t);
          },
  };
}

}  // namespace seams
