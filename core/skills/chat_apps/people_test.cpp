// Opening a person's chat on the fake phone: its screens follow the taps, the Back key and the
// typing, as a messenger's would.
#include <gtest/gtest.h>

#include "core/skills/chat_apps/testing/screens.h"

namespace chat_apps {
namespace {

using namespace chat_apps::testing;

const std::vector<std::string> BACK = {"shell", "input", "keyevent", "'4'"};

class People : public ChatAppTest {};

TEST_F(People, OpensTheAppAndTapsTheOneGoodRow) {
  front("com.android.launcher3");
  screen_in("", inbox({"Nisha Rao", "Karan"}));
  step(row_tap(1), "", "chat");
  screen_in("chat", chat_with("Karan"));
  rest_ok();

  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "open");
  EXPECT_EQ(r.shown, "Karan");
  EXPECT_DOUBLE_EQ(r.score, 1.0);
  EXPECT_EQ(taps(), (Lines{"550 590"}));
  EXPECT_EQ(waits, (std::vector<double>{3.0, 1.8}));
  EXPECT_EQ(agent::_last_app.get_str("pkg"), INSTA);
  EXPECT_EQ(agent::_last_app.get_str("where"), "phone");
}

TEST_F(People, AppInFrontOnTheWantedChat) {
  front(INSTA);
  screen_in("", chat_with("Karan"));
  rest_ok();
  ChatSearch r = _phone_people("Karan", "instagram");
  EXPECT_EQ(r.status, "open");
  EXPECT_TRUE(taps().empty());
  EXPECT_TRUE(waits.empty());  // not opened again, no settle time
  EXPECT_EQ(agent::_last_app.get_str("pkg"), "");
}

TEST_F(People, LeavesSomebodyElsesChat) {
  front(INSTA);
  screen_in("", chat_with("Nisha Rao"));
  step(BACK, "", "list");
  screen_in("list", inbox({"Karan"}));
  step(row_tap(0), "list", "chat");
  screen_in("chat", chat_with("Karan"));
  rest_ok();
  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "open");
  EXPECT_EQ(waits, (std::vector<double>{1.0, 1.8}));
}

TEST_F(People, ABubbleNamingThePersonDoesNotMakeTheChatTheirs) {
  front(INSTA);
  screen_in("", chat_with("Priya Shah", "Message...", "Karan, call me"));
  step(BACK, "", "list");
  screen_in("list", inbox({"Karan"}));
  step(row_tap(0), "list", "chat");
  screen_in("chat", chat_with("Karan"));
  rest_ok();
  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "open");
  EXPECT_EQ(r.shown, "Karan");
  EXPECT_EQ(waits, (std::vector<double>{1.0, 1.8}));  // Back first, then the row
}

TEST_F(People, SeveralCandidatesAreOfferedNotTapped) {
  // "Karan" 1.0 and "Karan Mehta" 0.9 are both candidates: neither is tapped; the search is
  // tried once and shows the same two.
  front(INSTA);
  screen_in("", inbox({"Karan Mehta", "Karan"}));
  step(BOX_TAP, "", "typing");
  screen_in("typing", inbox({"Karan Mehta", "Karan"}, "karan"));
  rest_ok();
  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "ask");
  EXPECT_EQ(r.names, (std::vector<std::string>{"Karan", "Karan Mehta"}));
  EXPECT_EQ(taps(), (Lines{"540 270"}));
  EXPECT_EQ(waits, (std::vector<double>{0.8, 2.4}));
  Lines typed;
  for (const std::string& l : sent())
    if (text::startswith(l, "shell input text")) typed.push_back(l);
  EXPECT_EQ(typed.size(), 1u);
}

TEST_F(People, AFirstNameAgainstANameWithSurnameIsAskedNotTapped) {
  // "Karan Mehta" scores 0.9 for "karan": a candidate, but not sure enough to tap.
  front(INSTA);
  screen_in("", inbox({"Karan Mehta"}));
  rest_ok();
  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "ask");
  EXPECT_EQ(r.names, (std::vector<std::string>{"Karan Mehta"}));
  EXPECT_EQ(taps(), (Lines{"540 270"}));  // only the search field
}

TEST_F(People, ATapThatOpensNoChatGoesOnFromThatScreen) {
  // The tapped row leads to a profile page, not a chat: the next pass reads that page, whose
  // Message button is taken as the way to the chats.
  front(INSTA);
  screen_in("", inbox({"Karan"}));
  step(row_tap(0), "", "profile");
  screen_in("profile", dump(INSTA, {{"Follow", "profile_header_follow_button", "TextView", 40, 600, 500, 700},
                                    {"Message", "profile_header_message_button", "TextView", 540, 600, 1040, 700}}));
  step({"shell", "input", "tap", "790", "650"}, "profile", "chat");
  screen_in("chat", chat_with("Karan"));
  rest_ok();
  EXPECT_EQ(_phone_people("karan", "instagram").status, "open");
  EXPECT_EQ(taps(), (Lines{"550 430", "790 650"}));
}

TEST_F(People, ExactPickTapsItsOwnRowAmongOthers) {
  front(INSTA);
  screen_in("", inbox({"Karan", "Karan Mehta"}));
  step(row_tap(1), "", "chat");
  screen_in("chat", chat_with("Karan Mehta"));
  rest_ok();
  ChatSearch r = _phone_people("Karan Mehta", "instagram", true);
  EXPECT_EQ(r.status, "open");
  EXPECT_EQ(r.shown, "Karan Mehta");
  EXPECT_DOUBLE_EQ(r.score, 1.0);
}

TEST_F(People, ExactPickNeverOnScreenFailsWithoutAnOffer) {
  front(INSTA);
  screen_in("", inbox({"Karan", "Karan Mehta"}));
  rest_ok();
  ChatSearch r = _phone_people("Karan Malhotra", "instagram", true);
  EXPECT_EQ(r.status, "fail");
  EXPECT_EQ(r.sentence,
            "I could not find Karan Malhotra in Instagram on your phone, sir. Open the chat list there and say the name "
            "again.");
}

TEST_F(People, SearchFieldHoldingOldTextIsClearedFirst) {
  front(INSTA);
  screen_in("", inbox({"Nisha Rao"}, "rahul"));
  step(BACK, "", "clean");
  screen_in("clean", inbox({"Nisha Rao"}));
  step(BOX_TAP, "clean", "typed");
  screen_in("typed", inbox({"Karan"}, "karan"));
  step(row_tap(0), "typed", "chat");
  screen_in("chat", chat_with("Karan"));
  rest_ok();
  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "open");
  EXPECT_EQ(waits, (std::vector<double>{1.0, 0.8, 2.4, 1.8}));
}

TEST_F(People, InboxTabIsTriedOnce) {
  front(INSTA);
  screen_in("", dump(INSTA, {{"Home", "", "TextView", 0, 2260, 216, 2400},
                             {"", "direct_tab", "ImageView", 700, 2260, 900, 2400, true, "Direct"}}));
  step({"shell", "input", "tap", "800", "2330"}, "", "inbox");
  screen_in("inbox", inbox({"Karan"}));
  step(row_tap(0), "inbox", "chat");
  screen_in("chat", chat_with("Karan"));
  rest_ok();
  EXPECT_EQ(_phone_people("karan", "instagram").status, "open");
  EXPECT_EQ(taps(), (Lines{"800 2330", "550 430"}));
}

TEST_F(People, NothingToSearchEndsAtOnce) {
  front(INSTA);
  screen_in("", dump(INSTA, {{"Home", "", "TextView", 0, 2260, 216, 2400}}));
  rest_ok();
  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "fail");
  EXPECT_TRUE(taps().empty());
}

TEST_F(People, FailuresBeforeTheSearch) {
  // No package for the app: the missing-app answer.
  phone_apps_face->phone_app_missing = [](const std::string& a, const std::string&) { return "No " + a + " here, sir."; };
  EXPECT_EQ(_phone_people("karan", "chatterbox").sentence, "No chatterbox here, sir.");

  // The app does not start: the phone layer's reason.
  front("com.android.launcher3");
  adb.on({"-s", "S1", "shell", "monkey", "**"}, {"", "Error: device offline", 1});
  rest_ok();
  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "fail");
  EXPECT_TRUE(text::startswith(r.sentence, "I could not open instagram on your phone, sir -- ")) << r.sentence;
  EXPECT_EQ(agent::_last_app.get_str("pkg"), "");
}

TEST_F(People, EmptyScreensUseEveryPass) {
  front(INSTA);
  rest_ok();  // every read answers nothing
  ChatSearch r = _phone_people("karan", "instagram");
  EXPECT_EQ(r.status, "fail");
  EXPECT_EQ(waits, std::vector<double>(9, 0.8));
}

TEST_F(People, WithoutTheSwitchNothingWaits) {
  agent::SEND_WAIT = 0.0;
  front("com.android.launcher3");
  screen_in("", inbox({"Karan"}));
  step(row_tap(0), "", "chat");
  screen_in("chat", chat_with("Karan"));
  rest_ok();
  EXPECT_EQ(_phone_people("karan", "instagram").status, "open");
  EXPECT_TRUE(waits.empty());
}

}  // namespace
}  // namespace chat_apps
