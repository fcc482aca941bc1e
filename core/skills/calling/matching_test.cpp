#include <gtest/gtest.h>

#include <cmath>

#include "core/skills/calling/calling.h"
#include "core/skills/calling/testing/phone_fixture.h"

namespace {

using calling::Candidate;
using calling::PhoneContact;
using calling::testing::Rows;

class Matching : public calling::testing::CallingTest {};

std::vector<std::pair<std::string, double>> scored(const std::vector<Candidate>& got) {
  std::vector<std::pair<std::string, double>> out;
  for (const Candidate& c : got) out.emplace_back(c.name, std::round(c.score * 1000) / 1000);
  return out;
}

TEST_F(Matching, EachScoringRuleAndTheOrderOfEqualScores) {
  struct Case {
    const char* spoken;
    Rows phone;
    std::vector<std::pair<std::string, double>> want;
  };
  const Case cases[] = {
      {"tarun", {{"Tarun Gym", "+911"}}, {{"Tarun Gym", 0.94}}},
      {"Tarun", {{"TARUN", "+911"}, {"Tarun.", "+912"}}, {{"TARUN", 1.0}, {"Tarun.", 1.0}}},
      {"Shekhar", {{"Sekhar", "+911"}}, {{"Sekhar", 0.97}}},
      {"deepak", {{"Deepaak", "+911"}, {"Dipak", "+912"}, {"Deepak", "+913"}},
       {{"Deepak", 1.0}, {"Dipak", 0.97}, {"Deepaak", 0.97}}},
      {"kiran", {{"Karan", "+911"}, {"Kiran Bala", "+912"}}, {{"Kiran Bala", 0.94}, {"Karan", 0.92}}},
      {"Mohit", {{"Mohat", "+911"}}, {{"Mohat", 0.92}}},
      {"gaurav", {{"Gaurab", "+911"}}, {{"Gaurab", 0.833}}},
      {"raj", {{"Raju", "+911"}}, {{"Raju", 0.857}}},  // the skeleton "rj" is too short for 0.92
      {"sonu", {{"Monu", "+911"}}, {}},                   // 0.75 is below the floor
      {"asha", {{"Asha", "+911"}, {"asha", "+911"}, {"राहुल", "+912"}}, {{"Asha", 1.0}}},  // one pair once
  };
  for (const Case& c : cases) {
    listed(c.phone);
    EXPECT_EQ(scored(calling::_phone_contact_matches(c.spoken)), c.want) << c.spoken;
  }
}

TEST_F(Matching, NamesThatFoldToAlmostNothingReadNoList) {
  listed({{"A", "+911"}, {"Ab", "+912"}});
  for (const char* name : {"a", "राहुल", "", "  !! "}) EXPECT_TRUE(calling::_phone_contact_matches(name).empty()) << name;
  EXPECT_TRUE(calling::_phone_exact("a").empty());
  EXPECT_EQ(list_reads, 0);
  EXPECT_EQ(calling::_phone_contact_matches("deepak", 1).size(), 0u);
  listed({{"Deepak", "+911"}, {"Dipak", "+912"}});
  EXPECT_EQ(calling::_phone_contact_matches("deepak", 1).size(), 1u);
}

TEST_F(Matching, SurePicks) {
  listed({{"Tarun", "+911"}, {"TARUN", "+912"}, {"Chintan Shah", "+913"}, {"Meera", "+914"}});
  settings({{"kin", {{"papa", "Ramesh"}}}, {"contacts", {{"papa", "+919812345678"}, {"tarun", "+919999999999"}}}});
  store(json{{"chintu", "Chintan Shah"}, {"meera", "Meera"}});

  EXPECT_EQ(calling::_phone_sure_pick("  98765 43210 ", ""), PhoneContact("98765 43210", "9876543210"));
  EXPECT_EQ(calling::_phone_sure_pick("meera", "meera"), PhoneContact("Meera", "+914"));
  // Two exact hits must be chosen between, even though the book holds a number for the name.
  EXPECT_EQ(calling::_phone_sure_pick("tarun", "tarun"), std::nullopt);
  // The book's number for a relation word goes with the configured name, country code and all.
  EXPECT_EQ(calling::_phone_sure_pick("papa", "Ramesh"), PhoneContact("Ramesh", "919812345678"));
  EXPECT_EQ(calling::_phone_sure_pick("chintu", "chintu"), PhoneContact("Chintan Shah", "+913"));
  EXPECT_EQ(calling::_phone_sure_pick("nobody", "nobody"), std::nullopt);

  EXPECT_EQ(calling::_learned_canonical("chintu"), "Chintan Shah");
  EXPECT_EQ(calling::_learned_canonical("papa"), "");   // the book holds a number
  EXPECT_EQ(calling::_learned_canonical("Meera!"), "");  // the book maps the name to itself
}

TEST_F(Matching, SpokenNameSearchMergesMappedFamilyAndSpokenCandidates) {
  listed({{"Tarun (Office)", "+911"}, {"Tarun Office", "+912"}});
  auto [who, got] = calling::_phone_matches_for("Tarun (Office)");
  EXPECT_EQ(scored(got), (std::vector<std::pair<std::string, double>>{{"Tarun (Office)", 1.0}}));

  listed({{"Tarun", "+911"}, {"TARUN", "+912"}, {"Tarun Gym", "+913"}});
  EXPECT_EQ(scored(calling::_phone_matches_for("Tarun").second),
            (std::vector<std::pair<std::string, double>>{{"Tarun", 1.0}, {"TARUN", 1.0}, {"Tarun Gym", 0.94}}));

  // Mapped name first, then the family's own contacts at 0.98, then the spoken word's matches;
  // a candidate found twice keeps its first place and its best score.
  settings({{"kin", {{"papa", "Ramesh"}}}});
  listed({{"Papa Ji", "+911"}, {"Dad", "+912"}, {"Ramesh", "+913"}});
  std::tie(who, got) = calling::_phone_matches_for(" papa ");
  EXPECT_EQ(who, "Ramesh");
  EXPECT_EQ(scored(got),
            (std::vector<std::pair<std::string, double>>{{"Ramesh", 1.0}, {"Dad", 0.98}, {"Papa Ji", 0.98}}));

  // A contact named exactly like the relation word is the one meant.
  listed({{"Papa", "+911"}, {"Ramesh", "+913"}});
  EXPECT_EQ(scored(calling::_phone_matches_for("papa").second),
            (std::vector<std::pair<std::string, double>>{{"Papa", 1.0}}));
}

TEST_F(Matching, ListComesFromTheFirstPhoneWithContactsAndIsKept) {
  phones_on({"A", "B"});
  contact_rows("A", {{"Asha (Office)", "98765 43210"},
                     {"Dr. Mehta", "+91 98111-22233"},
                     {"राहुल", "9812300000"},
                     {"null", "9000000001"},
                     {"Short", "987654321"},
                     {"asha (office)", "+919876543210"}});
  contact_rows("B", {{"Bhaskar", "9822200000"}});
  rest_ok();
  const std::vector<PhoneContact> want = {{"Asha (Office)", "+919876543210"},
                                          {"Dr. Mehta", "+919811122233"},
                                          {"राहुल", "+919812300000"}};
  EXPECT_EQ(calling::phone_contacts(), want);
  auto queries = [this] {
    int n = 0;
    for (const std::string& l : sent()) n += l.find("content query") != std::string::npos;
    return n;
  };
  EXPECT_EQ(queries(), 1);  // B is never asked
  EXPECT_EQ(calling::_phone_contact_matches("mehta").size(), 1u);
  EXPECT_TRUE(calling::_phone_contact_matches("bhaskar").empty());
  EXPECT_EQ(queries(), 1);
  EXPECT_EQ(calling::_refresh_phone_contacts(), want);
  EXPECT_EQ(queries(), 2);
}

TEST_F(Matching, UnreadableListFindsNothing) {
  phones_on({});
  rest_ok();
  EXPECT_TRUE(calling::phone_contacts().empty());
  EXPECT_EQ(calling::_phone_sure_pick("9876543210", "9876543210"), PhoneContact("9876543210", "9876543210"));
  EXPECT_EQ(calling::_phone_matches_for("asha"), std::make_pair(std::string("asha"), std::vector<Candidate>{}));
}

}  // namespace
