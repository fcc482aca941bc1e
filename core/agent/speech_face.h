#pragma once
// What other subsystems call of speech: the spoken voice and persona commands, and the
// transliterator that turns Devanagari into Latin letters.
#include <optional>
#include <string>
#include <string_view>

#include "core/agent/face.h"

namespace seams {

struct Speech {
  // The reply to a voice-choice command, or no value (may throw).
  Slot<std::optional<std::string>(const std::string& text)> voices_handle;
  // The reply to a persona command, or no value.
  Slot<std::optional<std::string>(const std::string& text)> persona_command;
  // Devanagari to Latin letters (Hinglish); other text as it is.
  Slot<std::string(std::string_view text)> to_roman;
};

// No voice or persona command is taken; the transliterator only turns the danda into a full
// stop and tidies the spaces.
Speech speech_stand_ins();
inline Face<Speech> speech{"speech", speech_stand_ins};

}  // namespace seams
