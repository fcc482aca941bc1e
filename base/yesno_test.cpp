#include "base/yesno.h"

#include <gtest/gtest.h>

#include <optional>

TEST(YesNo, EachRuleTakesItsOwnWords) {
  struct Case {
    const char* text;
    bool yes, no;                    // settings switches
    std::optional<bool> trimmed;     // tool arguments
    std::optional<bool> letter;      // request fields
  };
  const Case cases[] = {
      {"1", true, false, true, true},      {"TRUE", true, false, true, true},
      {"Yes", true, false, true, true},    {"on", true, false, true, true},
      {"0", false, true, false, false},    {"False", false, true, false, false},
      {"no", false, true, false, false},   {"OFF", false, true, false, false},
      {"t", false, false, {}, true},       {"Y", false, false, {}, true},
      {"f", false, false, {}, false},      {"n", false, false, {}, false},
      {" yes ", false, false, true, {}},   {"", false, false, false, {}},
      {"  ", false, false, false, {}},     {"maybe", false, false, {}, {}},
      {"2", false, false, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yesno::is_yes_word(c.text), c.yes) << '"' << c.text << '"';
    EXPECT_EQ(yesno::is_no_word(c.text), c.no) << '"' << c.text << '"';
    EXPECT_EQ(yesno::trimmed_word(c.text), c.trimmed) << '"' << c.text << '"';
    EXPECT_EQ(yesno::word_or_letter(c.text), c.letter) << '"' << c.text << '"';
  }
}
