#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/skills/messaging/messaging.h"
#include "core/skills/messaging/testing/phone_chat.h"

namespace {

using messaging::_phone_tap;

class Tap : public messaging::testing::PhoneChat {
 protected:
  void SetUp() override {
    PhoneChat::SetUp();
    agent::_search_focus.reset();
  }
};

TEST_F(Tap, CallIconNextToTheNamedPersonsRow) {
  screen("contacts_call_rows.xml");
  rest_ok();
  EXPECT_EQ(_phone_tap("call icon for papa").said, "Tapped 'Call' on your phone.");
  EXPECT_EQ(_phone_tap("papa ke call wala button").said, "Tapped 'Call' on your phone.");
  EXPECT_EQ(taps(), (std::vector<std::string>{"960 740", "960 740"}));  // Papa's row, not Mummy's
}

TEST_F(Tap, TextBoxesStayOutUnlessTheUserSpeaksOfOne) {
  screen("contacts_call_rows.xml");
  rest_ok();
  agent::NOW_FN = [] { return 5000.0; };
  // 'contacts' stands in the search field's hint too; without a field word the field is no candidate
  EXPECT_EQ(_phone_tap("contacts"), (agent::Done{true, "Tapped 'Contacts' on your phone."}));
  EXPECT_EQ(agent::_search_focus.get_num("at"), 0.0);
  EXPECT_EQ(_phone_tap("search box").said, "Tapped 'Search contacts' on your phone.");
  EXPECT_EQ(agent::_search_focus.get_num("at"), 5000.0);
  agent::NOW_FN = [] { return 6000.0; };
  EXPECT_EQ(_phone_tap("mummy").said, "Tapped 'Mummy' on your phone.");
  EXPECT_EQ(agent::_search_focus.get_num("at"), 5000.0);  // a later tap elsewhere leaves the mark
  EXPECT_EQ(taps(), (std::vector<std::string>{"320 150", "540 290", "430 540"}));
}

TEST_F(Tap, FailuresSaySoAndTapNothing) {
  screen("<hierarchy/>");
  rest_ok();
  EXPECT_EQ(_phone_tap("papa"), (agent::Done{false, "I could not read your phone's screen, sir."}));

  fresh();
  screen("contacts_call_rows.xml");
  rest_ok();
  EXPECT_EQ(_phone_tap("  zebra crossing near the old banyan tree by the lake  "),
            (agent::Done{false, "'zebra crossing near the old banyan tree ' is not on your phone's screen, sir."}));
  EXPECT_TRUE(taps().empty());

  fresh();
  screen("contacts_call_rows.xml");
  adb.on({"-s", "S1", "shell", "input", "tap", "**"}, {"", "error: device offline", 1});
  rest_ok();
  EXPECT_EQ(_phone_tap("papa"), (agent::Done{false, "I could not tap that on your phone, sir."}));
}

TEST(CallIcon, AnchorOrTheOnlyCallItem) {
  using screen::Item;
  std::vector<Item> rows = {{"Papa", 300, 700, true, "TextView", "uiautomator"},
                            {"Call", 960, 705, true, "Button", "uiautomator"},
                            {"Mummy", 300, 500, true, "TextView", "uiautomator"},
                            {" voice call ", 960, 505, true, "Button", "uiautomator"}};
  EXPECT_EQ(messaging::_call_icon_for(rows, "call icon for mummy")->y, 505);
  EXPECT_EQ(messaging::_call_icon_for(rows, "call button"), std::nullopt);  // two call items, no name
  EXPECT_EQ(messaging::_call_icon_for(rows, "call papa"), std::nullopt);    // no icon word
  std::vector<Item> one = {rows[0], rows[1]};
  EXPECT_EQ(messaging::_call_icon_for(one, "dial ka nishaan")->y, 705);
  std::vector<Item> none = {rows[0], rows[2]};
  EXPECT_EQ(messaging::_call_icon_for(none, "call icon for papa"), std::nullopt);
}

}  // namespace
