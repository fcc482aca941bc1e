#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/language/grammar/grammar.h"
#include "core/agent/testing/fakes.h"

namespace agent {
namespace {

using testing::FakePhone;
using testing::NeighbourGuard;
using Names = std::vector<std::string>;

class Recipients : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = std::make_shared<BookInMemory>(Names{"Nirmal Joshi", "Devika", "Soham"});
    set_contacts(book_);
  }
  NeighbourGuard guard_;
  std::shared_ptr<BookInMemory> book_;
};

TEST(GrammarRecipients, RawKey) {
  EXPECT_EQ(_raw_key("Devika R."), "devikar");
  EXPECT_EQ(_raw_key("Room 12-B"), "room12b");
  EXPECT_EQ(_raw_key("+91 98765-43210"), "919876543210");
  EXPECT_EQ(_raw_key("देविका Devika"), "devika");  // other scripts go
  EXPECT_EQ(_raw_key(""), "");
}

TEST_F(Recipients, KnownContactFirstWordRule) {
  EXPECT_EQ(_known_contact("nirmal"), std::optional<std::string>("Nirmal Joshi"));
  EXPECT_EQ(_known_contact("  Devika "), std::optional<std::string>("Devika"));
  EXPECT_EQ(_known_contact("joshi"), std::nullopt);  // only first words count
  EXPECT_EQ(_known_contact("9876543210"), std::nullopt);
  EXPECT_EQ(_known_contact(""), std::nullopt);
  book_->add("Nirmal Menon", "Nirmal Menon");  // a shared first name stands for nobody
  EXPECT_EQ(_known_contact("nirmal"), std::nullopt);
}

TEST_F(Recipients, KnownContactThroughFamilyWords) {
  book_->add_kin("maa", "Devika");
  EXPECT_EQ(_known_contact("Maa"), std::optional<std::string>("Devika"));
}

TEST_F(Recipients, SplitRecipientsTable) {
  const struct {
    const char* who;
    std::optional<Names> out;
  } cases[] = {
      {"Nirmal aur Devika", Names{"Nirmal Joshi", "Devika"}},
      {"Devika or Soham", Names{"Devika", "Soham"}},
      {"Devika evam Soham", Names{"Devika", "Soham"}},
      {"Devika + Soham", Names{"Devika", "Soham"}},
      {"Devika Soham", Names{"Devika", "Soham"}},
      // Spoken separators keep a named contact from being swallowed by a close match.
      {"Nirmal Joshi and Soham", Names{"Nirmal Joshi", "Soham"}},
      {"Devika, Soham & Nirmal Joshi", Names{"Devika", "Soham", "Nirmal Joshi"}},
      {"Devika AUR Soham, Devika", Names{"Devika", "Soham"}},
      {"Devika", std::nullopt},
      {"Nirmal Joshi", std::nullopt},
      {"Devika aur Devika", std::nullopt},
      {"Devika aur office", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_split_recipients(c.who), c.out) << "who: " << c.who;
}

// Without separators the longest span still wins, close matches included.
TEST_F(Recipients, SplitWithoutSeparatorsKeepsGreedySpans) {
  EXPECT_EQ(_split_recipients("Nirmal Joshi Soham"), std::nullopt);
  EXPECT_EQ(_split_recipients("Soham Nirmal Joshi"), std::nullopt);
  EXPECT_EQ(_split_recipients("Soham Devika"), (Names{"Soham", "Devika"}));
}

TEST_F(Recipients, PhoneKnows) {
  FakePhone phone;
  phone.contacts = {"Nirav", "ab", std::string(30, 'n')};
  guard_.calling->phone_contact_matches = phone.fn();

  EXPECT_FALSE(_phone_knows("Nirav"));  // aimed at the PC
  EXPECT_TRUE(phone.asked.empty());

  TARGET_DEV_FN = [] { return std::string("phone"); };
  EXPECT_TRUE(_phone_knows(" Nirav "));
  EXPECT_EQ(phone.asked.back(), " Nirav ");  // handed on unstripped
  EXPECT_TRUE(_phone_knows("ab"));
  EXPECT_TRUE(_phone_knows(std::string(30, 'n')));
  EXPECT_FALSE(_phone_knows("Tarun"));

  phone.asked.clear();
  EXPECT_FALSE(_phone_knows("x"));
  EXPECT_FALSE(_phone_knows(std::string(31, 'n')));
  EXPECT_FALSE(_phone_knows("inbox"));
  EXPECT_TRUE(phone.asked.empty());

  phone.fail = true;
  EXPECT_FALSE(_phone_knows("Nirav"));
  TARGET_DEV_FN = []() -> std::string { throw std::runtime_error("no registry"); };
  EXPECT_FALSE(_phone_knows("Nirav"));
}

}  // namespace
}  // namespace agent
