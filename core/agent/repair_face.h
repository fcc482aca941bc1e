#pragma once
// What other subsystems call of heard-speech repair: the heard text mended, the reply language
// and persona notes, the live vocabulary and the second ear's decisions, the gibberish, scroll
// and complete-command tests, and the contact-name usage.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/agent/face.h"

namespace seams {

struct Repair {
  using Words = std::vector<std::string>;

  // The heard text repaired (the same text when nothing needs it).
  Slot<std::string(const std::string& text)> repair_heard;
  // A reply in the persona's manner; the default persona leaves it as it is.
  Slot<std::string(const std::string& reply)> flair;
  // The reply-language note for the system text (never empty).
  Slot<std::string()> lang_note;
  // The persona's note for the system text ("" in the ordinary persona).
  Slot<std::string()> persona_note;
  // The reply to a reply-language command, or no value.
  Slot<std::optional<std::string>(const std::string& text)> lang_command;
  // The live phone vocabulary ([] unless a phone is the target).
  Slot<Words()> live_vocab;
  // The instruction that goes with a recording to Gemini's transcription.
  Slot<std::string(const Words& vocab)> gemini_stt_prompt;
  // Whether Groq's reading deserves a second hearing (reading, Groq's doubt record, vocabulary).
  Slot<bool(const std::string& heard, const nlohmann::ordered_json& unsure, const Words& vocab)> wants_second_ear;
  // The second reading cleaned ("" when nothing usable is left).
  Slot<std::string(const std::string& raw, const Words& vocab)> clean_second;
  // Whether the second reading's length fits Groq's reading.
  Slot<bool(const std::string& heard, const std::string& got)> second_fits;
  // "up" or "down" for a short scroll command (lower-cased), else no value.
  Slot<std::optional<std::string>(const std::string& low)> scroll_direction;
  // (utterance, lower-cased) made only of unknown words.
  Slot<bool(const std::string& orig, const std::string& low)> all_gibberish;
  // Whether the words of an early clip already form a complete command, so listening can stop.
  // Never throws: a failure inside is a no.
  Slot<bool(const std::string& transcript)> complete_command;
  // Records one use of a contact's name (after a call placed or a chat opened).
  Slot<void(std::string_view name)> contact_used;
  // Whether a lower-case word is a word of a contact's name.
  Slot<bool(std::string_view low)> name_token;
};

// Nothing repaired, English replies in the ordinary persona, no live vocabulary, a second ear
// for every unclear or messaging reading, no gibberish, no scroll, and no early clip complete:
// the page waits for the end of the phrase, which is always safe.
Repair repair_stand_ins();
inline Face<Repair> repair{"repair", repair_stand_ins};

}  // namespace seams
