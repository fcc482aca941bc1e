#include "base/scripts.h"

#include <gtest/gtest.h>

namespace {

TEST(Scripts, DevanagariIsTheBlockOnly) {
  struct Case {
    const char* in;
    bool devanagari;
  };
  const Case cases[] = {
      {"namaste", false},
      {"\u0928\u092E", true},
      {"ok\u0964", true},    // a danda alone
      {"\u0967", true},      // a Devanagari digit
      {"\u0980", false},     // Bengali starts just past the block
      {"\uA8F2", false},     // Devanagari Extended lies outside the block
  };
  for (const auto& c : cases) EXPECT_EQ(text::has_devanagari(c.in), c.devanagari) << c.in;
}

TEST(Scripts, OtherScriptIsDecidedByTheFirstListedCharacter) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},
      {"open chrome", ""},
      {"नमस्ते sir", ""},
      {"नमस्ते \u0645", "arabic"},          // Devanagari first does not decide
      {"\u0432\u0430 \u0645", "other"},     // Cyrillic before Arabic
      {"x\uFEFF\u0432", "arabic"},          // the byte-order mark is in the Arabic forms
      {"\u0995", "other"},                  // Bengali
      {"\u3042", "other"},                  // Hiragana
      {"\u4E2D", "other"},
      {"\uAC00", "other"},
      {"\u0E01", "other"},
      {"\u0750", "arabic"},
      {"\uFB50", "arabic"},
      {"\U0001F600 ok", ""},                // emoji is in no range
  };
  for (const auto& c : cases) EXPECT_EQ(text::other_script(c.in), c.out) << c.in;
}

}  // namespace
