#include <gtest/gtest.h>

#include "core/contacts/contacts.h"
#include "core/contacts/testing/book_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class Family : public contacts::testing::BookTest {};

Strings father_words() { return contacts::KIN_FAMILIES[1].second; }
Strings mother_words() { return contacts::KIN_FAMILIES[0].second; }

TEST_F(Family, TablesHoldTheTwoFamilies) {
  ASSERT_EQ(contacts::KIN_FAMILIES.size(), 2u);
  EXPECT_EQ(contacts::KIN_FAMILIES[0].first, "mother");
  EXPECT_EQ(mother_words().size(), 15u);
  EXPECT_EQ(father_words().size(), 13u);
  EXPECT_TRUE(contacts::KIN_DEFAULT.empty());
  EXPECT_EQ(contacts::_family_keys().size(), 2u);
  EXPECT_FALSE(contacts::_family_keys()[1].keys.count("dadi"));  // "daddy"'s key is excluded
}

TEST_F(Family, FamilyOfWholeTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"Daddy", "father"}, {"Mummy-ji", "mother"}, {"mumy", "mother"}, {"PAPA JI", "father"},
      {"dadi", nullptr},   {"my mom", nullptr},     {"mama", nullptr},   {"", nullptr},
      {"123", nullptr},
  };
  for (const auto& [in, fam] : cases) {
    auto got = contacts::family_of(in);
    if (fam) EXPECT_EQ(got, std::string(fam)) << in;
    else EXPECT_EQ(got, std::nullopt) << in;
  }
}

TEST_F(Family, KinReadsTheSettingEachCall) {
  EXPECT_EQ(contacts::kin("Papa"), "Papa");
  EXPECT_EQ(contacts::kin("   "), "");
  EXPECT_TRUE(contacts::kin_names().empty());

  settings({{"kin", {{"Mummy Ji", "Home"}, {"mom!", "Shop"}}}});
  EXPECT_EQ(contacts::kin("  Mummy Ji! "), "Home");
  EXPECT_EQ(contacts::kin("mummy"), "mummy");
  EXPECT_EQ(contacts::kin("mom!"), "mom!");  // the table key keeps its mark

  settings({{"kin", {{"Mom", " Home "}, {"mummy", "Home"}, {"papa", ""}}}});
  EXPECT_EQ(contacts::kin_names(), Strings{"Home"});
  EXPECT_EQ(contacts::kin("mom"), " Home ");

  settings({{"kin", {{"papa", nullptr}, {"dad", 7}}}});
  EXPECT_EQ(contacts::kin("papa"), "papa");  // unset
  EXPECT_EQ(contacts::kin("dad"), "7");
  EXPECT_EQ(contacts::kin_names(), Strings{"7"});

  settings({{"kin", "Home"}});  // not a map: no entries
  EXPECT_EQ(contacts::kin("mom"), "mom");
}

TEST_F(Family, ConfiguredContactsLeadToTheirFamily) {
  settings({{"kin", {{"papa", "Office Desk"}}}});
  EXPECT_EQ(contacts::family_of("office desk"), "father");
  Strings want = father_words();
  want.push_back("Office Desk");
  EXPECT_EQ(contacts::family_names("office desk"), want);

  settings({{"kin", {{"bhaiya", "Office Desk"}}}});
  EXPECT_EQ(contacts::family_of("office desk"), std::nullopt);
  EXPECT_TRUE(contacts::family_names("office desk").empty());

  settings({{"kin", {{"Mummy", "Home"}, {"Mom", "Home"}}}});
  want = mother_words();
  want.push_back("Home");
  EXPECT_EQ(contacts::family_names("mom"), want);
  EXPECT_TRUE(contacts::family_names("uncle").empty());
}

}  // namespace
