/*
 * Checks the text functions against the results Python gives, using literal inputs grouped by
 * topic. Tables of cases drive the case mapping, digit and repr tests, while the others call the
 * functions directly. Devanagari, digraphs, unusual spaces and broken byte sequences are mixed in,
 * so that both the ASCII short cuts and the decoding paths run. The tests share no state and can
 * run in any order.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

// The rows store function pointers, so one loop covers four functions with the same signature.
TEST(Text, CaseMappingAsPython) {
  struct Case {
    std::string (*fn)(std::string_view);
    const char* in;
    const char* want;
  } cases[] = {
      {text::lower, "İstanbul", "i\u0307stanbul"},  // full mapping: two code points
      {text::lower, "ΟΔΟΣ ΣΑ", "οδος σα"},           // final sigma only at a word's end
      {text::lower, "HELLO Wörld नमस्ते", "hello wörld नमस्ते"},
      {text::upper, "straße", "STRASSE"},
      {text::upper, "\uFB01ne", "FINE"},
      {text::title, "they're bill's", "They'Re Bill'S"},
      {text::title, "नमस्ते world", "नमस्ते World"},
      {text::title, "\uFB01ne day", "Fine Day"},
      {text::title, "x2y", "X2Y"},
      {text::capitalize, "hELLO wORLD", "Hello world"},
      {text::capitalize, "ǆemal", "ǅemal"},  // title case, not upper case
  };
  // The input is printed on failure, as the line number alone would not tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.want) << c.in;
}

TEST(Text, StripSplitJoinReplace) {
  EXPECT_EQ(text::strip("\u00A0 hi\t\n\x1c"), "hi");
  EXPECT_EQ(text::strip("\u200B hi"), "\u200B hi");  // a zero-width space is not whitespace
  // The second argument is a set of characters, not a word: x, x and then y, x go from the ends
  // until h and i stop it.
  EXPECT_EQ(text::strip("xxhixy", "xy"), "hi");
  EXPECT_EQ(text::lstrip("xxhixy", "xy"), "hixy");
  EXPECT_EQ(text::rstrip("xxhixy", "xy"), "xxhi");
  EXPECT_EQ(text::strip("।नमस्ते।", "।"), "नमस्ते");
  // ASCII ends take a short way; whatever lies between or beyond them must not change that.
  EXPECT_EQ(text::strip("  नमस्ते \x1f"), "नमस्ते");
  EXPECT_EQ(text::strip(" hi\u00A0"), "hi");
  EXPECT_EQ(text::rstrip("\u00A0hi "), "\u00A0hi");
  EXPECT_EQ(text::lstrip("\u2003 hi "), "hi ");
  // The left scan consumes everything, which leaves the right scan with an empty range.
  EXPECT_EQ(text::strip(" \t\n "), "");
  // The same outcome on the non-ASCII path, where the two ends must meet without crossing.
  EXPECT_EQ(text::strip("\u3000\u00A0"), "");
  EXPECT_EQ(text::strip("\u3000नमस्ते\u2003\u00A0"), "नमस्ते");
  EXPECT_EQ(text::rstrip("\u3000नमस्ते\u2003"), "\u3000नमस्ते");
  // U+3000 at the ends forces the slow path; \xff then fails the validity check, so the text is
  // decoded whole.
  EXPECT_EQ(text::strip("\u3000a\xff\u3000"), "a\uFFFD");  // a bad byte comes back replaced
  EXPECT_EQ(text::lower("Open YouTube 2"), "open youtube 2");
  // The literals are split because a hex escape takes as many hex digits as follow: "\x1fb" would
  // be one escape.
  EXPECT_EQ(text::split("a\x1f" "b\x0b" "c"), (V{"a", "b", "c"}));
  EXPECT_EQ(text::normalize_spaces("  a \t b\u3000 c "), "a b c");

  EXPECT_EQ(text::split(" a  b\u3000c\n"), (V{"a", "b", "c"}));
  EXPECT_EQ(text::split(""), V{});
  EXPECT_EQ(text::split("a,,b", ","), (V{"a", "", "b"}));
  EXPECT_EQ(text::split("a,b,c", ",", 1), (V{"a", "b,c"}));
  EXPECT_EQ(text::rsplit("a,b,c", ",", 1), (V{"a,b", "c"}));
  // Unlike the white space form above, splitting by a separator keeps the single empty part.
  EXPECT_EQ(text::split("", ","), V{""});
  EXPECT_THROW(text::split("a", ""), std::invalid_argument);
  // Covers \r\n as one break, a lone \r, and an empty line before the final \n.
  EXPECT_EQ(text::splitlines("a\r\nb\rc\n\n"), (V{"a", "b", "c", ""}));
  EXPECT_EQ(text::join({"a", "b", "c"}, ", "), "a, b, c");

  // Stops after two replacements, so the third a is copied with the rest.
  EXPECT_EQ(text::replace("aaa", "a", "b", 2), "bba");
  EXPECT_EQ(text::replace("ab", "", "-"), "-a-b-");
  EXPECT_EQ(text::replace("मेरा नाम", "नाम", "name"), "मेरा name");
}

TEST(Text, CodePointIndexing) {
  // Six code points in eighteen bytes, so counting bytes by mistake would show at once.
  EXPECT_EQ(text::len("नमस्ते"), 6u);
  EXPECT_EQ(text::cut("नमस्ते", 3), "नमस");
  EXPECT_EQ(text::cut("ab", 10), "ab");
  EXPECT_EQ(text::slice("hello", -3, -1), "ll");
  EXPECT_EQ(text::slice("hello", 4, 2), "");
  EXPECT_EQ(text::slice("hello", -100, 100), "hello");
  // The last two code points are a consonant and its vowel sign.
  EXPECT_EQ(text::slice_from("नमस्ते", -2), "ते");
  EXPECT_EQ(text::find("नमस्ते ok", "ok"), 7);
  EXPECT_EQ(text::find("abcabc", "c", -3), 5);
  // Start 3 equals the length and is still a valid place for an empty part; 4 is not.
  EXPECT_EQ(text::find("abc", "", 3), 3);
  EXPECT_EQ(text::find("abc", "", 4), -1);
  EXPECT_EQ(text::find("abc", "x"), -1);
  EXPECT_EQ(text::rfind("abcabc", "b"), 4);
  // Overlapping matches would give 3.
  EXPECT_EQ(text::count("aaaa", "aa"), 2u);
  EXPECT_TRUE(text::startswith("open app", {"close", "open"}));
  EXPECT_TRUE(text::endswith("photo.jpg", V{".png", ".jpg"}));
  // The suffix is longer than the text, which exercises the size guard.
  EXPECT_FALSE(text::endswith("a", "ba"));
  EXPECT_TRUE(text::contains("नमस्ते", "स्"));
}

TEST(Text, CharacterClasses) {
  // Vowel signs and the virama are marks, so a Devanagari word is usually not isalpha.
  EXPECT_FALSE(text::isalpha("नमस्ते"));
  EXPECT_TRUE(text::isalpha("नमस"));
  EXPECT_FALSE(text::isalpha(U'\u093E'));
  EXPECT_TRUE(text::isalpha(U'\u0915'));
  EXPECT_TRUE(text::isdigit("४२"));
  EXPECT_TRUE(text::isdecimal("४२"));
  EXPECT_TRUE(text::isdigit("²"));
  EXPECT_FALSE(text::isdecimal("²"));
  // This character is a letter by category, so it is accepted through the extra numeric table.
  EXPECT_TRUE(text::isnumeric("一"));
  EXPECT_TRUE(text::isalnum("abc123"));
  EXPECT_FALSE(text::isalnum("abc 123"));
  EXPECT_FALSE(text::isspace(""));
  EXPECT_TRUE(text::isspace(" \u00A0\u2003\x1f"));
  EXPECT_TRUE(text::isupper("HELLO 1"));
  EXPECT_FALSE(text::islower("hello World"));
  EXPECT_FALSE(text::isupper("ǅ"));  // title case is neither
  // Nothing here is upper case, but without a cased letter the answer is still false.
  EXPECT_FALSE(text::islower("123"));
}

// U+1D7D8 and U+1D7FF lie 10 and 49 places into adjoining runs, so they check the modulo step,
// giving 0 and 9.
TEST(Text, DigitValues) {
  // unicodedata.digit: every script's digits, the runs that follow each other, superscripts and
  // circled digits; a numeral that is no digit has none.
  const std::pair<char32_t, int> cases[] = {
      {U'7', 7},      {U'\u0966', 0}, {U'\u096F', 9}, {U'\u0D6B', 5},   {U'\U0001D7CE', 0},
      {U'\U0001D7D8', 0}, {U'\U0001D7FF', 9}, {U'\u00B2', 2}, {U'\u00B9', 1}, {U'\u2070', 0},
      {U'\u2079', 9}, {U'\u2468', 9}, {U'\u24EA', 0},  {U'\U0001F10A', 9}, {U'a', -1},
      {U'\u2160', -1}, {U'\u4E00', -1}, {U'\u00BD', -1},
  };
  for (const auto& [c, want] : cases) EXPECT_EQ(text::digit_value(c), want) << std::hex << static_cast<unsigned>(c);
}

// Raw string literals keep the expected backslashes as they are, while the inputs use normal
// escapes.
TEST(Text, ReprAsPython) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"it's", R"("it's")"},
      {R"(say "hi")", R"('say "hi"')"},
      {R"(it's "x")", R"('it\'s "x"')"},
      {"a\\b\n\t\x01\x7f", R"('a\\b\n\t\x01\x7f')"},
      {"नमस्ते", "'नमस्ते'"},
      {"\u200B", R"('\u200b')"},
      {"\u00A0", R"('\xa0')"},
      {"\U0001F600", "'\U0001F600'"},
      {"\U000E0001", R"('\U000e0001')"},
      {"\r\u0085", R"('\r\x85')"},
      {"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::repr(c.in), c.want) << c.in;
}

TEST(Text, IllFormedUtf8BecomesReplacementCharacters) {
  // \xff can't start or continue any UTF-8 sequence.
  EXPECT_FALSE(text::valid_utf8("a\xff"));
  EXPECT_TRUE(text::valid_utf8("नमस्ते"));
  // A truncated sequence is one U+FFFD; a surrogate encoding is one per byte (as Python).
  EXPECT_EQ(text::to_u32("a\xe2\x82" "b"), U"a\uFFFDb");
  // ED allows a second byte up to 9F, so A0 ends the sequence after one byte; A0 and 80 are then
  // stray bytes.
  EXPECT_EQ(text::to_u32("\xed\xa0\x80"), U"\uFFFD\uFFFD\uFFFD");
  // Three: a, one replacement for the two truncated bytes, and b.
  EXPECT_EQ(text::len("a\xe2\x82" "b"), 3u);
  EXPECT_EQ(text::lower("A\xff"), "a\uFFFD");
  // Each bad byte counts as one code point towards the limit, which leaves room for just one
  // letter.
  EXPECT_EQ(text::cut("\xff\xfe" "abc", 3), "\uFFFD\uFFFD" "a");
  EXPECT_EQ(text::to_utf8(U"\U0001F600"), "\U0001F600");
}

}  // namespace
