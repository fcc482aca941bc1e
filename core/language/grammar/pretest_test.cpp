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

}  // namespace
}  // namespace agent
