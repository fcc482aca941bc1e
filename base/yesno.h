#pragma once
// The yes/no words. Each reader is its own rule on purpose: settings switches, tool arguments and
// request fields accept different words, and callers pick the rule by name.
#include <optional>
#include <string_view>

namespace yesno {

// Settings switches: "1", "true", "yes", "on" / "0", "false", "no", "off", lower-cased first, not
// trimmed.
bool is_yes_word(std::string_view s);
bool is_no_word(std::string_view s);

// Tool arguments: the same words after trimming, and an empty text is no. Anything else: no value.
std::optional<bool> trimmed_word(std::string_view s);

// Request fields: the same words or their one-letter forms "t", "y" / "f", "n", lower-cased, not
// trimmed. Anything else: no value.
std::optional<bool> word_or_letter(std::string_view s);

}  // namespace yesno
