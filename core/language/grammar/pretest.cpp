// A cheap test that tells when a pattern cannot match, so the pattern need not run.
#include "core/language/grammar/grammar.h"

namespace agent {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool _may_hold(std::string_view text, std::initializer_list<std::string_view> words) {
  // Case-blind matching of non-ASCII text can meet ASCII letters (the Kelvin sign is a k), so
  // only ASCII text is ever ruled out.
  // Without a branch per letter: which ones are capitals or not ASCII is no pattern to predict.
  unsigned wide = 0;
  bool upper = false;
  for (char c : text) {
    wide |= static_cast<unsigned char>(c) & 0x80u;
    upper |= static_cast<unsigned char>(c - 'A') < 26u;
  }
  if (wide) return true;
  std::string folded;
  if (upper) {
    folded.assign(text);
    for (char& c : folded) c = ascii_lower(c);
    text = folded;
  }
  for (std::string_view w : words)
    if (text.find(w) != std::string_view::npos) return true;
  return false;
}

}  // namespace agent
