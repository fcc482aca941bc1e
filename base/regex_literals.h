#pragma once
// The literal words a pattern's every match contains: when a text holds none of them, the
// pattern cannot match it and the regular-expression engine need not be asked. Read from the
// pattern text (PCRE2 syntax, as compiled); ASCII letters only, compared without case, so the
// answer is never "no" for a text that could match.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re::detail {

// Lower-case ASCII strings one of which is in every match; no value when nothing is known (a
// construct this reading does not follow, a verbose pattern, a match that may be empty).
std::optional<std::vector<std::string>> needed_literals(std::string_view pattern, bool verbose);

// False only when `subject` cannot hold a match: it is ASCII and contains none of `needs`
// (compared without case). A text with other characters is always a maybe: caseless matching
// lets a few of them (KELVIN SIGN, LONG S) stand for ASCII letters.
bool may_match(const std::vector<std::string>& needs, std::string_view subject);

}  // namespace re::detail
