#include <gtest/gtest.h>

#include <optional>

#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/testing/fakes.h"

namespace agent {
namespace {

using testing::NeighbourGuard;

TEST(GrammarNumbers, PickNumberTable) {
  const struct {
    const char* low;
    std::optional<int> n;
  } cases[] = {
      // digits decide alone
      {"3", 3},
      {"2nd wala", 2},
      {"20", 20},
      {"21", std::nullopt},
      {"0", std::nullopt},
      {"number 25", std::nullopt},
      {"the 3rd one", 3},
      {"10:30", 10},
      {"in 2024 the 3rd", 3},
      {"25 me se 3", std::nullopt},
      {"3x", std::nullopt},
      {"a3", std::nullopt},
      {"\xe0\xa5\xa9", 3},           // Devanagari three
      {"\xe0\xa5\xa7\xe0\xa5\xa8", 12},  // Devanagari one, two
      // a word after a number label
      {"number do", 2},
      {"option tu", 2},
      {"no. do", 2},
      {"no one", 1},
      {"numbr chaar", 4},
      {"option please", std::nullopt},
      // word stems at the start of a word
      {"teesra", 3},
      {"pehli wali", 1},
      {"chhe", 6},
      {"seventh", 7},
      {"das", 10},
      {"dashboard", 10},
      {"fourteen", 4},
      {"sat", std::nullopt},
      // the number word said first wins
      {"second one", 2},
      {"third one", 3},
      {"teesra ya pehla", 3},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_pick_number(c.low), c.n) << "input: " << c.low;
}

TEST(GrammarNumbers, TablesHoldEveryNumber) {
  ASSERT_EQ(NUM_WORDS.size(), 10u);
  for (size_t i = 0; i < NUM_WORDS.size(); ++i) {
    EXPECT_EQ(NUM_WORDS[i].number, static_cast<int>(i + 1));
    for (std::string_view stem : NUM_WORDS[i].stems)
      EXPECT_EQ(_pick_number(stem), NUM_WORDS[i].number) << "stem: " << stem;
  }
  EXPECT_EQ(BARE_NUM.size(), 37u);
  for (const BareNum& b : BARE_NUM)
    EXPECT_EQ(_pick_number("number " + std::string(b.word)), b.number) << "word: " << b.word;
}

class LatestQuestion : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    _pending_contact.reset();
    _pending_recipe.reset();
    _last_yt.reset();
  }
  std::shared_ptr<ChoicesInMemory> offer(double age) {
    auto c = std::make_shared<ChoicesInMemory>();
    ChoicePending p;
    p.kind = "apps";
    p.labels = json::array({"Chrome", "Notepad"});
    p.at = now_seconds() - age;
    c->set(p);
    set_choices(c);
    return c;
  }
  NeighbourGuard guard_;
};

TEST_F(LatestQuestion, NothingOpen) { EXPECT_EQ(_latest_question(), std::nullopt); }

TEST_F(LatestQuestion, LatestOfferWins) {
  double now = now_seconds();
  _pending_contact.update(json{{"options", json::array({"Tarun", "Tarun K"})}, {"at", now - 10}});
  _last_yt.update(json{{"vids", json::array({json{{"title", "a"}}})}, {"at", now - 60}});
  EXPECT_EQ(_latest_question(), std::optional<std::string>("contact"));
  _pending_recipe.update(json{{"options", json::array({"red", "blue"})}, {"at", now - 1}});
  EXPECT_EQ(_latest_question(), std::optional<std::string>("recipe"));
}

TEST_F(LatestQuestion, ListLifeIsStrict) {
  offer(179);
  EXPECT_EQ(_latest_question(), std::optional<std::string>("choices"));
  offer(180.5);
  EXPECT_EQ(_latest_question(), std::nullopt);
}

TEST_F(LatestQuestion, ClosedListsDoNotCount) {
  auto c = offer(5);
  ChoicePending cleared = c->pending();
  cleared.labels = json::array();
  c->set(cleared);
  EXPECT_EQ(_latest_question(), std::nullopt);
  _pending_recipe.update(json{{"options", json::array({"red"})}, {"at", 0.0}});  // never stamped
  EXPECT_EQ(_latest_question(), std::nullopt);
}

TEST_F(LatestQuestion, ExactTieGoesToTheKindSortingLast) {
  double at = now_seconds() - 3;
  _pending_contact.update(json{{"options", json::array({"Tarun"})}, {"at", at}});
  _pending_recipe.update(json{{"options", json::array({"red"})}, {"at", at}});
  EXPECT_EQ(_latest_question(), std::optional<std::string>("recipe"));
  _last_yt.update(json{{"vids", json::array({1})}, {"at", at}});
  EXPECT_EQ(_latest_question(), std::optional<std::string>("yt"));
}

}  // namespace
}  // namespace agent
