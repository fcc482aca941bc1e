#pragma once
// The literal words a pattern's every match contains: when a text holds none of them, the
// pattern cannot match it and the regular-expression engine need not be asked. Read from the
// pattern text (PCRE2 syntax, as compiled); ASCII letters only, compared without case, so the
// answer is never "no" for a text that could match.
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re::detail {

// Lower-case ASCII strings one of which is in every match; no value when nothing is known (a
// construct this reading does not follow, a verbose pattern, a match that may be empty).
std::optional<std::vector<std::string>> needed_literals(std::string_view pattern, bool verbose);

// The ASCII characters every match begins with one of (letters in both cases); no value when a
// match may be empty or begin with anything. A text whose first character is ASCII and not one
// of them has no match that starts there.
std::optional<std::bitset<128>> first_bytes(std::string_view pattern, bool verbose);

// The words with what a text is first checked against: the pair of first letters each begins
// with, so that most texts are answered without looking for any word, and the rest only for
// the words whose letter pairs the text all has.
struct Needs {
  Needs(std::vector<std::string> words);  // implicit: as needed_literals gives them
  struct Word {
    std::string text;
    std::vector<uint16_t> pairs;  // the hashed pairs of its neighbouring letters, first one first
  };
  // What the first test reads comes first, so that it mostly stays in one cache line.
  uint64_t singles[2] = {};  // a bit per one-letter word
  bool empty_word = false;   // "" is in every text
  bool many = false;         // more words than kFirsts: every text is a maybe
  unsigned char count = 0;   // words of two letters or more, at most kFirsts
  static constexpr size_t kFirsts = 32;  // one bit each in a 32-bit mask
  uint16_t firsts[kFirsts] = {};  // the words' first pairs, kept in place
  std::vector<Word> words;   // of two letters or more
};

// False only when `subject` cannot hold a match: it contains none of `needs` (compared without
// case; the KELVIN SIGN and the LONG S, which caseless matching takes for k and s, count as them).
bool may_match(const Needs& needs, std::string_view subject);
bool may_match(const std::vector<std::string>& needs, std::string_view subject);
// The same test for a few lower-case ASCII words given in place, on the same kept texts.
bool may_hold(std::string_view subject, std::initializer_list<std::string_view> words);

}  // namespace re::detail
