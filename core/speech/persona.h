#pragma once
// The assistant's personality, stored in persona.json of the memory folder.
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

}  // namespace persona
