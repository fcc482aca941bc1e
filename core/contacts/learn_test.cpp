#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/contacts/contacts.h"
#include "core/contacts/testing/book_fixture.h"

namespace {

class Learn : public contacts::testing::BookTest {};

TEST_F(Learn, StoresTheSpokenFormAndTheContactOnce) {
  contacts::learn("gas", "Gasket Shop");
  EXPECT_EQ(stored(), "{\n  \"gas\": \"Gasket Shop\",\n  \"Gasket Shop\": \"Gasket Shop\"\n}");

  contacts::learn(" gym trainer ji ", "Gym Trainer");
  json once = contacts::_load();
  EXPECT_EQ(once["gym trainer ji"], "Gym Trainer");
  EXPECT_EQ(once["Gym Trainer"], "Gym Trainer");
  auto before = std::filesystem::last_write_time(contacts::STORE());
  std::filesystem::last_write_time(contacts::STORE(), before - std::chrono::seconds(5));
  before = std::filesystem::last_write_time(contacts::STORE());
  contacts::learn("gym trainer ji", "Gym Trainer");  // nothing new: the file is not touched
  EXPECT_EQ(std::filesystem::last_write_time(contacts::STORE()), before);
  EXPECT_EQ(contacts::_load(), once);
}

TEST_F(Learn, RefusesWhatIsNoPlausibleName) {
  const std::pair<const char*, const char*> refused[] = {
      {"cook bhaiya", "Driver Bhaiya"},  // only the honorific is shared
      {"office ji", "Gym Ji"},
      {"call", "Gym Trainer"},            // a command word
      {"ravi ka bhai sahab", "Ravi"},     // four words
      {"", "Ravi"},
      {"Ravi", "   "},
      {"Ravi", "Ravichandran Srinivasaraghavan Iyengarrrr"},  // 41 characters
      {"Ravi", "Unread messages"},
      {"mom", "Home"},  // no relation table yet
  };
  for (const auto& [spoken, good] : refused) {
    contacts::learn(spoken, good);
    EXPECT_EQ(stored(), "<missing>") << spoken << " / " << good;
  }
  contacts::learn("Ravi", "Ravichandran Srinivasaraghavan Iyengarrr");  // 40 characters
  EXPECT_EQ(contacts::_load()["Ravi"], "Ravichandran Srinivasaraghavan Iyengarrr");
}

TEST_F(Learn, SingleEntryWhenSpokenIsTheContact) {
  contacts::learn("Gym Trainer", "Gym Trainer");
  EXPECT_EQ(stored(), "{\n  \"Gym Trainer\": \"Gym Trainer\"\n}");
}

TEST_F(Learn, RepointsTheSameExactKeyOnly) {
  store(json{{"gym", "Gym Hall"}, {"Gym", "Gym Hall"}});
  contacts::learn("gym", "Gym Trainer");
  EXPECT_EQ(contacts::_load(),
            (json{{"gym", "Gym Trainer"}, {"Gym", "Gym Hall"}, {"Gym Trainer", "Gym Trainer"}}));
}

TEST_F(Learn, FamilyWordsAndManualKeys) {
  settings({{"kin", {{"mummy", "Home"}}}});
  contacts::learn("mom", "Home");
  EXPECT_EQ(contacts::_load(), (json{{"mom", "Home"}, {"Home", "Home"}}));

  std::filesystem::remove(contacts::STORE());
  settings({{"kin", {{"mummy", "Home"}}}, {"contacts", {{"Mummy", "+919000000001"}}}});
  contacts::learn("mummy", "Home");
  EXPECT_EQ(stored(), "{\n  \"Home\": \"Home\"\n}");
}

TEST_F(Learn, RelatedTable) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"gas", "Gasket Shop", true},        // inside the contact's key
      {"Tarvik Lomba", "tarvik", true},    // the other way round
      {"Ravi ji", "Ravi K", true},         // ratio without the honorific
      {"Lomba sahab", "Tarvik Lomba", true},  // a shared word
      {"office ji", "Gym Ji", false},
      {"cook bhaiya", "Driver Bhaiya", false},
      {"", "Ravi", false},
      {"123", "Ravi", false},
  };
  for (const auto& [a, b, want] : cases) EXPECT_EQ(contacts::_related(a, b), want) << a << " / " << b;
}

TEST_F(Learn, SaveNumberKeepsDigitsAndAddsTheCountryCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"98765 43210", "+919876543210"},
      {"+91 98765 43210", "+919876543210"},   // twelve digits, no second 91
      {"09876543210", "+919876543210"},       // a trunk 0 goes first
      {"19876543210", "+19876543210"},        // other eleven digits stay
      {"\xE0\xA5\xAF\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC\xE0\xA5\xAB" "43210", "+919876543210"},
  };
  for (const auto& [number, want] : cases) {
    EXPECT_EQ(contacts::save_number("Gym Trainer", number), want) << number;
    EXPECT_EQ(contacts::_load()["Gym Trainer"], want) << number;
  }
  EXPECT_EQ(contacts::resolve("gym trainer"), "+919876543210");
}

TEST_F(Learn, SaveNumberSaysNoneWhenNothingWasStored) {
  EXPECT_EQ(contacts::save_number("Gym Trainer", "987654321"), std::nullopt);
  EXPECT_EQ(contacts::save_number("call me", "9876543210"), std::nullopt);
  EXPECT_EQ(contacts::save_number("", "9876543210"), std::nullopt);
  EXPECT_EQ(contacts::save_number("\xE0\xA4\xAE\xE0\xA4\xBE", "9876543210"), std::nullopt);  // folds to nothing
  EXPECT_EQ(stored(), "<missing>");
  settings({{"contacts", {{"gym trainer", "Gym Hall"}}}});
  EXPECT_EQ(contacts::save_number("Gym Trainer", "9876543210"), std::nullopt);  // manual key wins
  EXPECT_EQ(stored(), "<missing>");
}

TEST_F(Learn, TwoThreadsLearningAtOnceBothSurvive) {
  constexpr int kEach = 40;
  auto run = [](const char* who) {
    for (int i = 0; i < kEach; ++i)
      contacts::learn(std::string(who) + " " + std::string(1, char('a' + i % 26)) + std::to_string(i),
                      std::string(who) + " Contact");
  };
  std::thread a(run, "Ravi"), b(run, "Tarvik");
  a.join();
  b.join();
  json data = contacts::_load();
  EXPECT_EQ(data.size(), 2u * kEach + 2);
  EXPECT_EQ(data["Ravi a0"], "Ravi Contact");
  EXPECT_EQ(data["Tarvik " + std::string(1, char('a' + 39 % 26)) + "39"], "Tarvik Contact");
}

}  // namespace
