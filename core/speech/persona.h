#pragma once
// The assistant's personality, stored in persona.json of the memory folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace persona {

// key -> label, in the order offered.
extern const std::vector<std::pair<std::string, std::string>> MODES;

// The stored mode, lower-cased; "assistant" when none usable is stored. Read at each call.
std::string mode();
// Stores a mode (trimmed, lower-cased). False for a mode not in MODES. Throws on a file-system
// failure.
bool set_mode(std::string_view mode);
// The sentence that confirms a mode.
std::string confirm(std::string_view mode);

// A spoken persona switch ("masti mode on", "normal mode"): stores the mode and gives the
// confirmation; no value for any other utterance. Throws when the file cannot be written.
std::optional<std::string> command(std::string_view text);
// The system-prompt block of the playful persona; "" in the assistant persona.
std::string note(std::string_view lang = "english", bool female = true);
// A router reply as the current persona says it: in the playful persona "sir" goes and most
// replies get a playful line in front; otherwise the reply comes back exactly as given.
std::string flair(std::string_view reply, std::string_view lang = "english", bool female = true);

// Compiles the patterns (start-up work).
void _warm();

// Tests only: a fixed seed for the generator that picks the playful lines.
void _seed(std::uint64_t seed);

}  // namespace persona
