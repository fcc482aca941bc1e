// The grammar's patterns rely on Python's Unicode classes; a different regex library (or a newer
// PCRE2 that widens \w) changes what they match. These cases catch that.
#include <gtest/gtest.h>

#include "base/regex.h"
#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

TEST(GrammarUnicode, DevanagariVowelSignsAreNotWordCharacters) {
  // नमस्ते: the virama and the final vowel sign are not word characters.
  const std::string namaste = "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87";
  std::vector<std::string> words = re::Pattern(R"(\w+)").findall(namaste);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8");
  EXPECT_EQ(words[1], "\xe0\xa4\xa4");
  // Letters of any script are word characters, so \b sits between them and a space.
  EXPECT_TRUE(re::Pattern(R"(\b\w+\b)").search("\xe0\xa4\xa8\xe0\xa4\xae x"));
  EXPECT_FALSE(_is_junk_message(namaste));  // two "words", none a command word
}

TEST(GrammarUnicode, DigitsOfEveryScriptAreDigits) {
  EXPECT_TRUE(re::Pattern(R"(^\d$)").search("\xe0\xa5\xa9"));  // Devanagari three
  EXPECT_EQ(_pick_number("\xe0\xa5\xa9"), 3);
  EXPECT_EQ(_pick_number("option \xe0\xa5\xaf"), 9);      // Devanagari nine
  EXPECT_EQ(_pick_number("\xd9\xa7"), 7);                   // Arabic-Indic seven
}

TEST(GrammarUnicode, CaseFoldingIsUnicode) {
  // The chat-name stop words ignore case; a non-ASCII name keeps its own.
  EXPECT_EQ(_chat_name("OPEN \xc3\x89lodie CHAT"), "\xc3\x89lodie");
  EXPECT_EQ(_raw_key("\xc3\x89LODIE"), "lodie");  // lower-cased, then only a-z kept
}

}  // namespace
}  // namespace agent
