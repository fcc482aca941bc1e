#include <gtest/gtest.h>

#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

TEST(GrammarPretest, RulesOutOnlyTextWithoutTheWords) {
  EXPECT_TRUE(_may_hold("Tanvi ko bolo", {"ko"}));
  EXPECT_TRUE(_may_hold("TANVI KO BOLO", {"ko"}));
  EXPECT_TRUE(_may_hold("forget papa", {"bhool", "forget"}));
  EXPECT_FALSE(_may_hold("tanvi se bolo", {"ko", "kho"}));
  EXPECT_FALSE(_may_hold("", {"ko"}));
  // Under case folding "\u212A" is a k and "\u017F" an s; other letters are none of the words.
  EXPECT_TRUE(_may_hold("tanvi \u212Ao bolo", {"ko"}));
  EXPECT_TRUE(_may_hold("\u017FEND karo", {"send"}));
  EXPECT_FALSE(_may_hold("तन्वी को बोलो", {"ko"}));
  EXPECT_TRUE(_may_hold("तन्वी KO बोलो", {"ko"}));
}

TEST(GrammarPretest, AWordBetweenBlanks) {
  const std::pair<const char*, bool> cases[] = {
      {"Tanvi ko bolo", true},     {"Tanvi KHO bolo", true},   {"Tanvi\tko\tbolo", true},
      {"youtube kholo", false},    {"kolkata chalo", false},   {"ko bolo", false},
      {"Tanvi ko", false},         {"", false},                {"तन्वी को बोलो", false},
      {"Tanvi\u00A0ko bolo", true},  // other white space: the plain test decides
      {"Tanvi \u212Ao bolo", true},  // the KELVIN SIGN is a k
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(_may_hold_word(text, {"ko", "kho"}), want) << text;
}

}  // namespace
}  // namespace agent
