// A cheap test that tells when a pattern cannot match, so the pattern need not run.
#include "base/text.h"
#include "core/language/grammar/grammar.h"

namespace agent {

bool _may_hold(std::string_view text, std::initializer_list<std::string_view> words) {
  return re::may_hold(text, words);
}

bool _may_hold_word(std::string_view text, std::initializer_list<std::string_view> words) {
  // Without the words anywhere there is nothing to look at; other white space and letters that
  // fold to ASCII are left to that plain test.
  if (!_may_hold(text, words)) return false;
  if (!text::is_ascii(text)) return true;
  auto blank = text::is_ascii_blank;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 1; i < text.size(); ++i) {
    if (!blank(text[i - 1])) continue;
    for (std::string_view w : words) {
      if (i + w.size() >= text.size() || !blank(text[i + w.size()])) continue;
      bool same = true;
      for (size_t k = 0; k < w.size() && same; ++k) same = lower(text[i + k]) == w[k];
      if (same) return true;
    }
  }
  return false;
}

}  // namespace agent
