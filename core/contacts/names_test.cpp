#include <gtest/gtest.h>

#include "core/contacts/contacts.h"

namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(Norm, FoldsOncePerPairThenSqueezes) {
  const Case cases[] = {
      {"  Bhai   JAAN ", "bai jan"},
      {"shh", "sh"},  // one pass: the result still holds a pair
      {"sh", "s"},
      {"aaa", "a"},
      {"ooo", "uo"},
      {"eey", "i"},
      {"ckh", "k"},
      {"bhhej", "bhej"},
      {"Mr. X-Ray", "mr xrai"},
      {"a\tb", "ab"},  // a tab joins the words
      {"a  \n b", "a b"},
      {"\xC4\xB0stanbul", "istanbul"},  // capital I with dot above
      {"\xE2\x84\xAA" "aran", "karan"},  // Kelvin sign
      {"Jos\xC3\xA9", "jos"},            // other accented letters are dropped
      {"\xE0\xA4\xAE\xE0\xA4\xBE\xE0\xA4\x81", ""},  // Devanagari only
      {"98765 43210", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(contacts::_norm(c.in), c.out) << c.in;
}

TEST(Norm, SkeletonAndLettersOnly) {
  EXPECT_EQ(contacts::_skeleton("Bhai Jaan"), "bjn");
  EXPECT_EQ(contacts::_skeleton("bab"), "bb");
  EXPECT_EQ(contacts::_skeleton("Tiruvok"), "trvk");
  EXPECT_EQ(contacts::_skeleton(" "), "");
  EXPECT_EQ(contacts::_letters("Mummy Ji"), "mummyji");
  EXPECT_EQ(contacts::_letters("Mummy-ji 2!"), "mummyji");
  EXPECT_EQ(contacts::_letters(""), "");
}

TEST(SearchTerm, NumbersWholeElseThreeCharactersOfTheSqueezedFirstWord) {
  const Case cases[] = {
      {"Bbbaxo qq", "Bba"},  // case-sensitive squeeze: B and b differ
      {"Zoo Lane", "Zo"},
      {"98765 43210", "98765 43210"},
      {"  +91-98765-4321 ", "+91-98765-4321"},
      {"9876 54321", "987"},  // nine digits
      {"\xE0\xA5\xAF\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC\xE0\xA5\xAB 43210",  // Devanagari digits count
       "\xE0\xA5\xAF\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC\xE0\xA5\xAB 43210"},
      {"\xC2\xB9" "23456789 0", "\xC2\xB9" "23456789 0"},  // a superscript one is a digit
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(contacts::search_term(c.in), c.out) << c.in;
}

TEST(JunkName, CommandsLabelsAndLongTextsAreNoNames) {
  const std::pair<const char*, bool> cases[] = {
      {"call me", true},         {"MY number", true},
      {"Send Msg", true},        {"bhhej", true},  // folds to a raw command word
      {"open sesame", false},    {"Hi Bro", false},
      {"a b c d", true},         {"+91 98765 43210", false},
      {"Unread chats", true},    {"Messages are end-to-end encrypted", true},
      {"Buttonwood", true},      {"", true},
      {"   ", true},             {"\xE0\xA4\xAE\xE0\xA4\xBE", false},  // another script
      {"Tarvik Lomba", false},
  };
  for (const auto& [in, junk] : cases) EXPECT_EQ(contacts::_junk_name(in), junk) << in;
}

TEST(JunkName, CommandWordSetHoldsTheWordsAndTheirKeys) {
  const auto& s = contacts::_never_norm();
  EXPECT_EQ(s.size(), 39u);
  for (const char* k : {"bej", "bejo", "cal", "cat", "helo", "iou", "iour", "kol", "kolo", "mesage",
                        "mi", "searc", "te", "whatsap", "bhej"})
    EXPECT_TRUE(s.count(k)) << k;
  EXPECT_EQ(&s, &contacts::_never_norm());
}

}  // namespace
