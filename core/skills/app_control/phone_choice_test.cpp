#include <gtest/gtest.h>

#include "core/skills/app_control/app_control.h"
#include "core/skills/app_control/testing/bench.h"

namespace app_control {
namespace {

using testing::Bench;

TEST_F(Bench, PhoneTargetReadsTheWhichWords) {
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}});
  struct Case {
    json chosen;  // what the user chose earlier: "" none, an id, or a list
    json which;
    json want;
  };
  const Case cases[] = {
      {"", "  Sabhi ", nullptr},
      {"S1", "SAB", nullptr},
      {"S1", json::array(), nullptr},
      {"S1", "mera phone", "S1"},
      {"S1", "Mera Phone", "S1"},
      {"S1", "", "S1"},
      {json::array({"S1", "S2"}), "android", json::array({"S1", "S2"})},
      {"", "phone", nullptr},
      {"", " S9 ", " S9 "},  // a device id goes on exactly as given
      {"S1", json::array({"S2", "S1"}), json::array({"S2", "S1"})},
  };
  for (const Case& c : cases) {
    agent::devices()->select("phone", c.chosen);
    EXPECT_EQ(_phone_target(c.which), c.want) << c.chosen.dump() << " " << c.which.dump();
  }
}

TEST_F(Bench, SinglePhoneAsksOnlyWhenSeveralAreMeant) {
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}, {"S3", "Vivo", "V21"}});
  using R = std::pair<std::optional<std::string>, std::optional<std::string>>;
  EXPECT_EQ(_single_phone(json::array({"S2"})), R("S2", std::nullopt));
  EXPECT_EQ(_single_phone(json::array({"S2", ""})), R("S2", std::nullopt));
  EXPECT_EQ(_single_phone("S9"), R("S9", std::nullopt));  // taken as given, no listing

  auto [none, question] = _single_phone(json::array({"S1", "S3"}), "this message");
  EXPECT_FALSE(none);
  EXPECT_EQ(question, "Which ONE phone should I use for this message, sir? 1) Samsung SM-A515F   2) Vivo V21   -- say the "
                      "number.");
  EXPECT_EQ(offer().kind, "phone");
  EXPECT_EQ(offer().data, json::array({"S1", "S3"}));

  // No phone chosen and several connected: every phone is offered and the action parked.
  int runs = 0;
  auto asked = _single_phone(nullptr, "the call", [&] { ++runs; return std::string("Calling."); });
  EXPECT_EQ(asked.second,
            "Which ONE phone should I use for the call, sir? 1) Samsung SM-A515F   2) OnePlus CPH2467   3) Vivo V21   -- "
            "say the number.");
  EXPECT_EQ(agent::_after_phone_pick.get_num("at"), clock);
  EXPECT_EQ(agent::_after_phone_pick.get_str("what"), "the call");
  // The router's pick selects the phone and runs the parked action.
  EXPECT_EQ(agent::_device_pick("S2"), "Now working only on OnePlus CPH2467. Calling.");
  EXPECT_EQ(runs, 1);

  // A list of empty entries asks over every connected phone.
  _single_phone(json::array({"", ""}));
  EXPECT_EQ(offer().data, json::array({"S1", "S2", "S3"}));
}

TEST_F(Bench, SinglePhoneWithOneOrNoPhone) {
  using R = std::pair<std::optional<std::string>, std::optional<std::string>>;
  auto listing = adb.devices({{"S1", "device"}});
  fakes::FakeAdb::nth(listing, 1, {"", "cannot connect to daemon", 1});
  EXPECT_EQ(_single_phone(nullptr), R(std::nullopt, std::nullopt));  // a failed listing counts as no phone
  EXPECT_EQ(_single_phone(""), R("S1", std::nullopt));
}

TEST_F(Bench, TheQuestionKeepsFivePhonesAndShowsUnlabelledOnesById) {
  std::vector<std::vector<std::string>> seven;
  for (int i = 1; i <= 7; ++i) seven.push_back({"P" + std::to_string(i), "Brand", "M" + std::to_string(i)});
  phones_on(seven);
  std::string q = _ask_which_phone("this");
  EXPECT_EQ(offer().labels.size(), 5u);
  EXPECT_NE(q.find("5) Brand M5   -- say"), std::string::npos) << q;
  EXPECT_FALSE(agent::_after_phone_pick.action());
  EXPECT_EQ(agent::_after_phone_pick.get_num("at"), 0.0);
  _ask_which_phone("this", nullptr, {"P1", "GONE"});
  EXPECT_EQ(offer().labels, json::array({"Brand M1", "GONE"}));
}

TEST_F(Bench, AnyPhoneFollowsTheChoiceThenTheRegistry) {
  EXPECT_FALSE(_any_phone());
  agent::devices()->select("phone", "S7");  // chosen though not connected
  EXPECT_TRUE(_any_phone());
  agent::devices()->select("phone", "");
  devices::_reset_for_tests();
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  EXPECT_TRUE(_any_phone());
}

TEST_F(Bench, PhoneTargetSaysWhatIsControlled) {
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "", ""}});
  EXPECT_EQ(phone_target(),
            "No single phone is selected -- I work on ALL connected phones. Name one, e.g. 'only the Samsung', and I "
            "will use just that.");
  agent::devices()->select("phone", json::array({"S1", "S2"}));
  // The registry labels a phone with no maker or model by its id.
  EXPECT_EQ(phone_target(), "I am working on 2 phones: Samsung SM-A515F, S2.");
  agent::devices()->select("phone", "S1");
  EXPECT_EQ(phone_target(), "I am controlling Samsung SM-A515F right now.");
}

TEST_F(Bench, PhoneChooseOffersTheBench) {
  EXPECT_EQ(phone_choose(), "No phone is connected.");
  phones_on({{"S1", "Samsung", ""}});
  EXPECT_EQ(phone_choose(), "Only one phone is connected: Samsung ?. I will use that.");
  EXPECT_EQ(agent::devices()->target("phone"), "S1");
}

TEST_F(Bench, PhoneChooseOffersSeveralWithTheirBattery) {
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}});
  reports["S2"].battery_pct = "0";
  EXPECT_EQ(phone_choose(),
            "Which phone should I control? 1) Samsung SM-A515F (batt 87%)   2) OnePlus CPH2467 (batt ?%)   -- say the "
            "number.");
  EXPECT_EQ(offer().data, json::array({"S1", "S2"}));
}

TEST_F(Bench, UsePhoneByNameDigitsOrAll) {
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}, {"192.168.1.9:5555", "OnePlus", "LE2101"}});
  EXPECT_EQ(use_phone("sab phones pe"), "Now working on ALL phones.");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(use_phone("is 2467 wale phone ke saath connect kar"), "Now working only on OnePlus CPH2467.");
  EXPECT_EQ(use_phone("har 2101 wala"), "Now working only on OnePlus LE2101.");  // digits: not every phone
  EXPECT_EQ(use_phone(" oneplus wala phone "),
            "More than one phone matches 'oneplus wala phone'. Which ONE phone should I use for this, sir? 1) OnePlus "
            "CPH2467   2) OnePlus LE2101   -- say the number.");
  EXPECT_EQ(use_phone("the pixel"),
            "I could not find a phone called 'the pixel'. Which ONE phone should I use for this, sir? 1) Samsung "
            "SM-A515F   2) OnePlus CPH2467   3) OnePlus LE2101   -- say the number.");
  EXPECT_FALSE(agent::_after_phone_pick.action());
}

TEST_F(Bench, UsePhoneWithNoPhoneStillMarksTheTurn) {
  phones_on({});
  EXPECT_EQ(use_phone("samsung"), "No phone is connected, sir.");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
}

}  // namespace
}  // namespace app_control
