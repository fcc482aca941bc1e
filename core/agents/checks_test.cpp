// The safety checks before an action and the dispatch of a plan to the phone's actions.
#include <gtest/gtest.h>

#include "core/agents/agents.h"
#include "core/agents/testing/agents.h"

namespace vision_agent {
namespace {

ScanElement el(const std::string& text, const std::string& rid = "") {
  return ScanElement{{"id", "e0"}, {"text", text}, {"resource_id", rid}, {"x", 10}, {"y", 20}};
}

TEST(Checks, SecretRiskySendAndConfirm) {
  struct Case {
    ScanElement e;
    bool secret, risky, send;
  };
  const std::vector<Case> cases = {
      {el("Enter PIN"), true, false, false},
      {el("OTP sent to your number"), true, false, false},
      {el("", "com.x:id/password"), true, false, false},
      // The id's own words count: split at "_" and where the case changes.
      {el("", "com.x:id/password_field"), true, false, false},
      {el("", "com.x:id/pinEntry"), true, false, false},
      {el("Pinned chats"), false, false, false},
      {el("Pay now"), false, true, false},
      {el("Format text"), false, true, false},
      {el("", "com.app:id/delete"), false, true, false},
      {el("", "com.app:id/delete_btn"), false, false, false},
      {el("Send money"), false, true, false},
      {el("Send"), false, false, true},
      {el("", "com.whatsapp:id/send_btn_container"), false, false, true},
      {el("", "com.x:id/btn_send"), false, false, true},
      {el("", "com.x:id/resend"), false, false, false},
      {el("", "com.x:id/send_message"), false, false, false},
  };
  for (const Case& c : cases) {
    std::string what = c.e.dump();
    EXPECT_EQ(_is_secret_box(c.e), c.secret) << what;
    EXPECT_EQ(_is_risky(c.e), c.risky) << what;
    EXPECT_EQ(_is_send(c.e), c.send) << what;
  }
  struct Ask {
    std::string goal;
    ScanElement e;
    bool ask;
  };
  const std::vector<Ask> asks = {
      {"pay the electricity bill", el("PAY"), true},
      {"send hi to Dorik", el("Send"), false},
      {"open the chat of Dorik", el("Send"), true},
      {"open the chat of Dorik", el("", "com.app:id/send"), true},
      {"message Dorik", el("Video call"), true},
      {"call Dorik", el("Video call"), false},
      {"open settings", el("Wi-Fi"), false},
  };
  for (const Ask& a : asks) EXPECT_EQ(_needs_confirm(a.goal, a.e), a.ask) << a.goal << " / " << a.e.dump();
}

TEST(Checks, TheOpenChatsTitleAndWhetherTheGoalNamesIt) {
  ScreenScan s = testing::phone_screen({{{"text", "  "}, {"rid", "com.whatsapp:id/conversation_contact_name"}},
                                        {{"text", "Dorik Valen"}, {"rid", "com.x:id/header_title_text"}},
                                        {{"text", " Dorik Valen "}, {"rid", "com.x:id/toolbar_title"}}});
  EXPECT_EQ(_chat_title(s), "Dorik Valen");
  struct Case {
    std::string goal, title;
    bool named;
  };
  const std::vector<Case> cases = {
      {"bhejo dorick ko hello", "Dorik Valen", true},
      {"send bold text", "bolt", true},    // ratio 0.75 exactly
      {"send to korval", "korvin", false},  // 0.667
      {"reply in this chat", "Anyone", true},
      {"send hi", "Jo", true},
      {"send good night to mom", "Mummy", true},
      {"\u0928\u092e\u0938\u094d\u0924\u0947 \u092d\u0947\u091c\u094b", "Mummy", false},
      // A number is named only by its own last ten digits.
      {"send hi to 98765 43210", "+91 98765 43210", true},
      {"send hi to Asha", "+91 98765 43210", false},
      {"send hi to 98765", "+91 98765 43210", false},
  };
  for (const Case& c : cases) EXPECT_EQ(_name_in_goal(c.goal, c.title), c.named) << c.goal << " / " << c.title;
}

class Dispatch : public testing::AgentsTest {};

TEST_F(Dispatch, PlansReachThePhonesActions) {
  ScreenScan scan = testing::phone_screen({{{"text", "OK"}, {"x", 5}, {"y", 6}},
                                           {{"text", "Send"}, {"x", 7}, {"y", 8}},
                                           {{"text", "Enter PIN"}, {"type", "input"}}});
  struct Case {
    json plan;
    std::vector<std::string> calls;
    Result result;
  };
  const std::vector<Case> cases = {
      {{{"action", "tap"}, {"id", "e7"}, {"text", "OK"}}, {}, {false, "no such element on screen"}},
      {{{"action", "tap"}, {"text", "OK"}}, {"tap 5 6"}, {true, "ok"}},
      {{{"action", "tap"}, {"id", "e99"}, {"label", "Send"}}, {"tap 7 8"}, {true, "ok"}},
      {{{"action", "type"}, {"id", "e9"}, {"text", "ok"}}, {"type ok"}, {true, "ok"}},
      {{{"action", "type"}, {"id", "e1"}, {"text", " hi "}}, {"tap 7 8", "type  hi "}, {true, "ok"}},
      {{{"action", "type"}, {"id", "e2"}, {"text", "hello"}}, {}, {false, "I will not type a PIN or password"}},
      {{{"action", "type"}, {"text", "4821"}}, {}, {false, "I will not type a PIN or password"}},
      {{{"action", "press"}}, {"press enter"}, {true, "ok"}},
      {{{"action", "swipe"}, {"direction", ""}}, {"swipe up"}, {true, "ok"}},
      {{{"action", "wait"}}, {"wait 1"}, {true, "ok"}},
      {{{"action", "wait"}, {"seconds", 0}}, {"wait 0"}, {true, "ok"}},
      {{{"action", "open_app"}, {"app", "whatsapp"}}, {"open_app whatsapp"}, {true, "ok"}},
      {{{"action", "click"}, {"id", "e0"}}, {}, {false, "unknown action 'click'"}},
      {{{"id", "e0"}}, {}, {false, "unknown action None"}},
  };
  for (const Case& c : cases) {
    testing::RecordingPhone phone;
    EXPECT_EQ(_execute(phone, scan, c.plan, _resolve(scan, c.plan), "send 1234 to Asha"), c.result) << c.plan.dump();
    EXPECT_EQ(phone.calls, c.calls) << c.plan.dump();
  }
  // The PIN the goal itself names is typed; nothing is typed on the lock screen.
  testing::RecordingPhone phone;
  EXPECT_TRUE(_execute(phone, scan, {{"action", "type"}, {"text", "1234"}}, std::nullopt, "send 1234 to Asha").first);
  scan["screen_type"] = "lock_screen";
  EXPECT_FALSE(_execute(phone, scan, {{"action", "type"}, {"id", "e0"}, {"text", "x"}}, scan["elements"][0], "").first);
  EXPECT_EQ(phone.calls, std::vector<std::string>{"type 1234"});
}

}  // namespace
}  // namespace vision_agent
