#include "base/yesno.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/text.h"

namespace yesno {
namespace {

constexpr std::array<std::string_view, 4> YES{"1", "true", "yes", "on"};
constexpr std::array<std::string_view, 4> NO{"0", "false", "no", "off"};

bool among(const std::array<std::string_view, 4>& words, const std::string& low) {
  return std::find(words.begin(), words.end(), low) != words.end();
}

std::optional<bool> word(const std::string& low) {
  if (among(YES, low)) return true;
  if (among(NO, low)) return false;
  return std::nullopt;
}

}  // namespace

bool is_yes_word(std::string_view s) { return among(YES, text::lower(s)); }
bool is_no_word(std::string_view s) { return among(NO, text::lower(s)); }

std::optional<bool> trimmed_word(std::string_view s) {
  const std::string low = text::lower(text::strip(s));
  if (low.empty()) return false;
  return word(low);
}

std::optional<bool> word_or_letter(std::string_view s) {
  const std::string low = text::lower(s);
  if (low == "t" || low == "y") return true;
  if (low == "f" || low == "n") return false;
  return word(low);
}

}  // namespace yesno
