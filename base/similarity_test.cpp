#include "base/similarity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using similarity::Block;
using similarity::SequenceMatcher;

namespace {

TEST(Similarity, RatioMatchesDifflibAndIsNotSymmetric) {
  struct Case {
    const char* a;
    const char* b;
    double want;
  } cases[] = {
      {"aba", "babba", 0.75},
      {"babba", "aba", 0.5},
      {"Joran", "Zorin", 0.6},
      {"abc", "cab", 2.0 * 2 / 6},
      {"", "abc", 0.0},
      {"", "", 1.0},
      // Code points, not bytes: 4 of 6 and 7 Devanagari code points match.
      {"नमस्ते", "नमस्कार", 0.6153846153846154},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(similarity::ratio(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(Similarity, BlocksOpcodesAndQuickRatios) {
  SequenceMatcher m("qabxcd", "abycdf");
  std::vector<similarity::Opcode> want = {{"delete", 0, 1, 0, 0},
                                          {"equal", 1, 3, 0, 2},
                                          {"replace", 3, 4, 2, 3},
                                          {"equal", 4, 6, 3, 5},
                                          {"insert", 6, 6, 5, 6}};
  EXPECT_EQ(m.get_opcodes(), want);
  EXPECT_EQ(m.get_matching_blocks().back(), (Block{6, 6, 0}));

  SequenceMatcher q("abc", "cab");
  EXPECT_DOUBLE_EQ(q.ratio(), 2.0 / 3);
  EXPECT_DOUBLE_EQ(q.quick_ratio(), 1.0);
  EXPECT_DOUBLE_EQ(q.real_quick_ratio(), 1.0);

  // difflib's tie-break: the earliest longest block in a, then in b.
  SequenceMatcher t(" abcd", "abcd abcd");
  EXPECT_EQ(t.find_longest_match(0, 5, 0, 9), (Block{0, 4, 5}));
}

TEST(Similarity, SetSeq1KeepsTheIndexOfSeq2) {
  SequenceMatcher m;
  m.set_seq2("babba");
  m.set_seq1("aba");
  EXPECT_DOUBLE_EQ(m.ratio(), 0.75);
  m.set_seq1("babba");
  EXPECT_DOUBLE_EQ(m.ratio(), 1.0);
  m.set_seqs("Joran", "Zorin");
  EXPECT_DOUBLE_EQ(m.ratio(), 0.6);
}

TEST(Similarity, PopularElementsOfLongSecondSequences) {
  // Two 200+ character sentences: every letter and the space fill more than 1% of b, so all
  // are popular and only the edge extension finds anything.
  std::string t1, t2;
  for (int i = 0; i < 5; ++i) {
    t1 += "the quick brown fox jumps over the lazy dog ";
    t2 += "the quick brown fox jumped over a lazy dog ";
  }
  t1.pop_back();
  t2.pop_back();
  EXPECT_DOUBLE_EQ(SequenceMatcher(t1, t2).ratio(), 0.11085450346420324);
  EXPECT_DOUBLE_EQ(SequenceMatcher(t1, t2, false).ratio(), 0.9191685912240185);
  EXPECT_EQ(SequenceMatcher(t1, t2).popular().size(), 26u);

  // A popular element never starts a match, but a match grows over it at both ends.
  std::string b = std::string(150, 'a') + "xyz" + std::string(50, 'a');
  SequenceMatcher grow(std::string(10, 'a') + "xyz", b);
  EXPECT_EQ(grow.get_matching_blocks().front(), (Block{0, 140, 13}));
  std::string b2 = "xyz" + std::string(200, 'a');
  EXPECT_DOUBLE_EQ(SequenceMatcher(std::string(10, 'a'), b2).ratio(), 0.0);
  EXPECT_DOUBLE_EQ(SequenceMatcher(std::string(10, 'a'), b2, false).ratio(), 0.09389671361502347);
  // 199 elements: the rule does not apply.
  std::string b3 = "xyz" + std::string(196, 'a');
  EXPECT_GT(SequenceMatcher(std::string(10, 'a'), b3).ratio(), 0.0);
}

TEST(Similarity, GetCloseMatches) {
  using V = std::vector<std::string>;
  EXPECT_EQ(similarity::get_close_matches("appel", {"ape", "apple", "peach", "puppy"}), (V{"apple", "ape"}));
  EXPECT_EQ(similarity::get_close_matches("whatsap", {"whatsapp", "whatsapp business", "telegram", "what"}),
            (V{"whatsapp", "what"}));
  EXPECT_EQ(similarity::get_close_matches("call", {"cal", "kall", "call", "ball"}), (V{"call", "cal", "kall"}));
  // Equal scores: the larger candidate text first, as Python's tuple order gives.
  EXPECT_EQ(similarity::get_close_matches("ab", {"ac", "ad", "ae"}, 2, 0.5), (V{"ae", "ad"}));
  EXPECT_EQ(similarity::get_close_matches("xyz", {"abc"}), V{});
  EXPECT_THROW(similarity::get_close_matches("a", {"a"}, 0), std::invalid_argument);
  EXPECT_THROW(similarity::get_close_matches("a", {"a"}, 3, 1.5), std::invalid_argument);
}

}  // namespace
