#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"
#include "core/skills/messaging/testing/phone_chat.h"

namespace {

using messaging::_phone_press_send;
using messaging::SendVerdict;

class SendPress : public messaging::testing::PhoneChat {};

TEST_F(SendPress, SendsWhenThePersonsChatShowsTheWholeMessageAndTheBoxEmpties) {
  chat("wa_chat_tarun.xml", "wa_chat_tarun_sent.xml");
  rest_ok();
  EXPECT_EQ(_phone_press_send("Tarun", "Main aa raha hoon "), (SendVerdict{true, ""}));
  EXPECT_EQ(taps(), std::vector<std::string>{"970 2300"});
  EXPECT_EQ(messaging::last_sent_to(), "Tarun");
  EXPECT_EQ(reads(), 2u);
}

// Each screen that must not count as sent, and the reason the caller gets.
TEST_F(SendPress, VerdictReasons) {
  struct Case {
    const char* before;
    const char* after;
    const char* who;
    const char* message;
    const char* why;
    bool tapped;
  } cases[] = {
      // a bubble names Tarun, but the chat is Rohit's
      {"wa_chat_rohit_names_tarun.xml", "wa_chat_tarun_sent.xml", "Tarun", "main aa raha hoon",
       "the chat on screen is not Tarun's", false},
      {"wa_chat_tarun_cut.xml", "wa_chat_tarun_sent.xml", "Tarun", "main aa raha hoon",
       "the message box shows something else", false},  // a cut message
      {"wa_chat_tarun_empty.xml", "wa_chat_tarun_sent.xml", "Tarun", "main aa raha hoon",
       "the message box shows something else", false},  // only the placeholder
      {"wa_chat_tarun.xml", "wa_chat_tarun.xml", "Tarun", "main aa raha hoon", "the message is still in the box", true},
      {"wa_search_only.xml", "wa_search_only.xml", "Tarun", "hi", "I could not see the Send button", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    fresh();
    chat(c.before, c.after);
    rest_ok();
    EXPECT_EQ(_phone_press_send(c.who, c.message), (SendVerdict{false, c.why}));
    EXPECT_EQ(taps().size(), c.tapped ? 1u : 0u);
    EXPECT_EQ(messaging::last_sent_to(), "");
  }
}

TEST_F(SendPress, NothingIsReadWhenAutoSendIsOffOrSeveralPhonesAreChosen) {
  rest_ok();
  settings({{"phone_auto_send", "off"}});
  EXPECT_EQ(_phone_press_send("Tarun", "hi"), (SendVerdict{false, "auto-send is off"}));
  settings(json::object());
  auto two = std::make_shared<agent::DevicesInMemory>();
  two->set_phones(json::array({{{"id", "S1"}, {"kind", "adb"}, {"label", "One"}}, {{"id", "S2"}, {"kind", "adb"}, {"label", "Two"}}}));
  two->select("phone", json::array({"S1", "S2"}));
  agent::set_devices(two);
  EXPECT_EQ(_phone_press_send("Tarun", "hi"), (SendVerdict{false, "more than one phone"}));
  agent::set_devices(nullptr);
  EXPECT_EQ(reads(), 0u);
  EXPECT_TRUE(taps().empty());
}

TEST_F(SendPress, TheHandOverPageIsTappedOnEachReadingButNeverTakenForSend) {
  screen(messaging::testing::calling_fixture("continue_to_chat.xml"));
  rest_ok();
  EXPECT_EQ(_phone_press_send("Tarun", "hi"), (SendVerdict{false, "I could not see the Send button"}));
  EXPECT_EQ(taps(), (std::vector<std::string>{"540 1500", "540 1500", "540 1500"}));
}

TEST_F(SendPress, WithoutAPersonTheTitleIsNeededAndRecorded) {
  chat("wa_chat_tarun.xml", "wa_chat_tarun_sent.xml");
  rest_ok();
  EXPECT_TRUE(_phone_press_send("तरुण", "main aa raha hoon").ok);  // no Latin letters: no person check
  EXPECT_EQ(messaging::last_sent_to(), "Tarun");                  // the title as shown, not `who`
}

TEST_F(SendPress, WaitsOnlyWhileTheSwitchIsOn) {
  chat("wa_chat_tarun.xml", "wa_chat_tarun_sent.xml");
  rest_ok();
  agent::SEND_WAIT = 1.0;
  EXPECT_TRUE(_phone_press_send("Tarun", "main aa raha hoon").ok);
  EXPECT_EQ(waits, (std::vector<double>{1.0, 0.9}));
}

TEST(SendPressParts, SendButtonsAndMessageBoxes) {
  auto rid = [](const char* tail) { return screen::Item{"", 0, 0, true, "ImageButton", "uiautomator", std::string("app:id/") + tail}; };
  auto txt = [](const char* t) { return screen::Item{t, 0, 0, true, "Button", "uiautomator", ""}; };
  for (const char* t : {"send", "send_button", "send_btn", "send_container", "send_button_container", "quick_send", "chat_send_btn"})
    EXPECT_TRUE(messaging::_is_send_button(rid(t))) << t;
  for (const char* t : {"sender", "resend", "send_icon", "sendbutton"}) EXPECT_FALSE(messaging::_is_send_button(rid(t))) << t;
  for (const char* t : {"Send", " SEND ", "भेजें"}) EXPECT_TRUE(messaging::_is_send_button(txt(t))) << t;
  EXPECT_FALSE(messaging::_is_send_button(txt("Send message")));

  using screen::Item;
  EXPECT_TRUE(messaging::_is_composer(Item{"", 5, 5, true, "EditText", "uiautomator", ""}));
  EXPECT_TRUE(messaging::_is_composer(Item{"", 5, 5, true, "View", "uiautomator", "org.telegram.messenger:id/chat_input"}));
  EXPECT_FALSE(messaging::_is_composer(Item{"", 5, 5, true, "EditText", "uiautomator", "app:id/search_src_text"}));
  EXPECT_FALSE(messaging::_is_composer(Item{"", 5, 5, true, "EditText", "uiautomator", ""}, std::pair{5, 5}));
  EXPECT_FALSE(messaging::_is_composer(Item{"Hi", 5, 5, false, "TextView", "uiautomator", "com.whatsapp:id/message_text"}));
}

TEST(SendPressParts, BoxPlaceholdersTitlesAndNames) {
  for (const char* t : {"", "  MESSAGE  ", "Message…", "type a message!", "Write a message"})
    EXPECT_TRUE(messaging::_box_empty(t)) << t;
  for (const char* t : {"messages", "hello"}) EXPECT_FALSE(messaging::_box_empty(t)) << t;

  EXPECT_EQ(messaging::_norm_name("Mom (Home)"), "momhome");
  EXPECT_EQ(messaging::_norm_name("तरुण"), "");
  std::vector<screen::Item> items = {{"  Nope ", 0, 0, false, "TextView", "uiautomator", "x:id/toolbar_title_text"},
                                     {"  ", 0, 0, false, "TextView", "uiautomator", "x:id/thread_title"},
                                     {"  Office Team ", 0, 0, false, "TextView", "uiautomator", "com.whatsapp:id/conversation_contact_name"}};
  EXPECT_EQ(messaging::_phone_chat_title(items), "Office Team");
}

}  // namespace
