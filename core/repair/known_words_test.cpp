// Known words, the gibberish test, the complete-command test and the scroll test.
#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/agent/repair_face.h"
#include "core/repair/repair.h"
#include "core/repair/testing/env.h"

namespace repair {
namespace {

using testing::RepairTest;

class KnownWords : public RepairTest {};

TEST_F(KnownWords, AppWordsHoldOnlyLongLetterRuns) {
  const std::set<std::string>& w = _app_words();
  EXPECT_EQ(&w, &_app_words());  // built once
  EXPECT_TRUE(w.count("zee"));
  EXPECT_TRUE(w.count("whatsapp"));
  for (const std::string& x : w) EXPECT_GE(x.size(), 3u) << x;
  EXPECT_FALSE(w.count("5"));
}

TEST_F(KnownWords, EachTestInTurn) {
  book->add("Kirtan Pal", "Kirtan Pal");
  pc_apps = {"blendor"};
  for (std::string w : {"tension", "charger", "chrome", "haan", "number", "kirtan", "blendor"})
    EXPECT_TRUE(_word_known(w)) << w;
  for (std::string w : {"zorvik", "plamth"}) EXPECT_FALSE(_word_known(w)) << w;
  pc_fails = true;
  EXPECT_FALSE(_word_known("blendor"));  // a failing PC test is a no, not a failure
}

TEST_F(KnownWords, PhoneContactWordsOnlyWhileThePhoneIsTheTarget) {
  phone = {{"Zorvik Das", "+919999999999"}, {"Jo", "+918888888888"}};
  EXPECT_TRUE(_contact_words().empty());
  target = "phone";
  EXPECT_EQ(_contact_words(), (std::set<std::string>{"zorvik", "das"}));
  EXPECT_TRUE(_word_known("zorvik"));
}

TEST_F(KnownWords, AnUnreadableBookGivesNoWords) {
  book->add("Kirtan Pal", "Kirtan Pal");
  book->fail = true;
  EXPECT_TRUE(_book_words().empty());
}

TEST_F(KnownWords, Gibberish) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"zorvik 42 plamth quedrin", true},
      {"zorvik plamth quedrin", true},
      {"ok zorvik plamth", false},          // 'ok' has two letters
      {"zorvik dot com", false},            // a spoken web address
      {"zorvik plamth", false},             // too few words
      {"zorvik plamth quedrin zorvik plamth quedrin zorvik plamth quedrin", false},  // too many
      {"zorvik plamth café", false},
      {"zorvik plamth कबूतर", false},
      {"zorvik plamth youtube", false},
  };
  for (const auto& [low, want] : cases) EXPECT_EQ(_all_gibberish(low, low), want) << low;
  agent::_turn.set("asked", true);
  EXPECT_FALSE(_all_gibberish("zorvik 42 plamth quedrin", "zorvik 42 plamth quedrin"));
}

class CompleteCommand : public RepairTest {
 protected:
  void SetUp() override {
    RepairTest::SetUp();
    repair_face->scroll_direction = _scroll_direction;
  }
  seams::Scoped<seams::Repair> repair_face{seams::repair};
};

TEST_F(CompleteCommand, ShortWholeCommandsOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Haan ji.", true},
      {"no", true},
      {"nahin bhai", true},
      {"cancel", true},
      {"yes please", false},
      {"vantorix yes", false},
      {"teen", true},
      {"number 2", true},
      {"second one", false},
      {"open whatsapp", true},
      {"youtube kholo", true},
      {"chrome band karo", true},
      {"okay close the youtube app", true},
      {"open whats app", true},   // repaired before the name is looked up
      {"open my notes", false},
      {"open whatsapp and send hi to papa", false},
      {"scroll down", true},
      {"call cut karo", true},
      {"next song", true},
      {"please cut the call now", false},
      {"phone pe focus karo", true},
      {"", false},
      {"  . ! ?", false},
      {".,", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(is_complete_command(text), want) << text;
}

TEST_F(CompleteCommand, AFailureInsideIsANo) {
  repair_face->scroll_direction = [](const std::string&) -> std::optional<std::string> {
    throw std::runtime_error("scroll test broke");
  };
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(is_complete_command("scroll down"));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[poora hukm? nahi dekh paya] "), std::string::npos) << out;
  EXPECT_NE(out.find("scroll test broke"), std::string::npos) << out;
}

TEST(ScrollDirection, OnlyBareScrollCommands) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"scroll", "down"},
      {"scroll karo", "down"},
      {"thoda upar karo", "up"},
      {"page upar scroll karo", "up"},
      {"scroll to the top", "up"},
      {"upar neeche scroll karo", "down"},
      {"upar", std::nullopt},
      {"scroll whatsapp", std::nullopt},
      {"scroll 2 times", std::nullopt},
      {"scroll down a little bit more please bro", std::nullopt},  // eight words
      {"", std::nullopt},
      {"scroll करो", "down"},
  };
  for (const auto& [low, want] : cases) EXPECT_EQ(_scroll_direction(low), want) << low;
}

}  // namespace
}  // namespace repair
