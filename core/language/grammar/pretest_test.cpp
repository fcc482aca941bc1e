#include <gtest/gtest.h>

#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

TEST(GrammarPretest, RulesOutOnlyAsciiTextWithoutTheWords) {
  EXPECT_TRUE(_may_hold("Tanvi ko bolo", {"ko"}));
  EXPECT_TRUE(_may_hold("TANVI KO BOLO", {"ko"}));
  EXPECT_TRUE(_may_hold("forget papa", {"bhool", "forget"}));
  EXPECT_FALSE(_may_hold("tanvi se bolo", {"ko", "kho"}));
  EXPECT_FALSE(_may_hold("", {"ko"}));
  // Any non-ASCII letter keeps the pattern in play: under case folding "\u212A" is a k.
  EXPECT_TRUE(_may_hold("tanvi \u212Ao bolo", {"ko"}));
  EXPECT_TRUE(_may_hold("तन्वी को बोलो", {"ko"}));
}

}  // namespace
}  // namespace agent
