#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/skills/messaging/messaging.h"
#include "core/skills/messaging/testing/phone_chat.h"

namespace {

using messaging::_phone_type_into_chat;

class ChatBox : public messaging::testing::PhoneChat {
 protected:
  // The empty chat; the typing fills its box, the Send tap empties it again.
  void tarun_flow() {
    leads_to({"-s", "S1", "shell", "input", "text", "**"}, "typed");
    leads_to(messaging::testing::SEND_TAP, "sent");
    screen("wa_chat_tarun_sent.xml", "sent");
    screen("wa_chat_tarun.xml", "typed");
    screen("wa_chat_tarun_empty.xml");
  }
};

TEST_F(ChatBox, TypesIntoTheBoxAndSendsThroughTheVerifiedPress) {
  tarun_flow();
  rest_ok();
  EXPECT_EQ(_phone_type_into_chat("main aa raha hoon", "Tarun"), "Sent to Tarun on your phone, sir: 'main aa raha hoon'.");
  EXPECT_EQ(typed(), std::vector<std::string>{"'main%saa%sraha%shoon'"});
  EXPECT_EQ(taps(), (std::vector<std::string>{"490 2300", "970 2300"}));  // the box, then Send
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Tarun");
  EXPECT_EQ(waits, std::vector<double>{0.4});  // made even with the screen waits off
}

TEST_F(ChatBox, ABoxHoldingOtherTextIsNeverTypedOver) {
  screen("wa_chat_tarun_ok_bye.xml");
  rest_ok();
  EXPECT_EQ(_phone_type_into_chat("hello"),
            "The message box on your phone already has 'ok bye' typed, sir. Clear it or send it first, then tell me again.");
  EXPECT_TRUE(typed().empty());
  EXPECT_TRUE(taps().empty());
}

TEST_F(ChatBox, TheSameTextAlreadyThereIsSentWithoutTypingItAgain) {
  chat("wa_chat_tarun.xml", "wa_chat_tarun_sent.xml");
  rest_ok();
  EXPECT_EQ(_phone_type_into_chat("  MAIN aa raha hoon", "Tarun"), "Sent to Tarun on your phone, sir: '  MAIN aa raha hoon'.");
  EXPECT_TRUE(typed().empty());
}

TEST_F(ChatBox, ReadyButNotSent) {
  tarun_flow();
  rest_ok();
  // Not asked to send: typed, Send left alone.
  EXPECT_EQ(_phone_type_into_chat("main aa raha hoon", "Tarun", false), "Ready on your phone, sir: 'main aa raha hoon'. Tap send.");
  EXPECT_EQ(taps(), std::vector<std::string>{"490 2300"});
  // The press did not see Tarun's chat: the text is there but nothing is claimed.
  fresh();
  tarun_flow();
  rest_ok();
  EXPECT_EQ(_phone_type_into_chat("main aa raha hoon", "Rohit"), "Ready on your phone, sir: 'main aa raha hoon'. Tap send.");
  EXPECT_EQ(agent::_last_contact.get_str("name"), "");
}

TEST_F(ChatBox, NoChatOrNoTyping) {
  screen("wa_search_only.xml");
  rest_ok();
  EXPECT_EQ(_phone_type_into_chat("hi"),
            "No chat is open on your phone, sir -- only the search box. Tell me WHO to message and I will open their chat.");

  fresh();
  screen(messaging::testing::calling_fixture("wa_calls_tab.xml"));
  rest_ok();
  EXPECT_EQ(_phone_type_into_chat("hi"), "I could not find the message box on your phone, sir. Please open the chat first.");

  fresh();
  screen("wa_chat_tarun_empty.xml");
  adb.on({"-s", "S1", "shell", "input", "text", "**"}, {"", "error: closed", 1});
  rest_ok();
  EXPECT_EQ(_phone_type_into_chat("hi"), "I could not type that on your phone, sir.");
}

TEST_F(ChatBox, SeveralPhonesAskWhichOneFirstThenTypeOnThePickedOne) {
  auto registry = std::make_shared<agent::DevicesInMemory>();
  agent::set_devices(registry);
  fresh();
  phones_on({"S1", "S2"});
  screen("wa_chat_tarun_empty.xml");
  rest_ok();
  EXPECT_TRUE(_phone_type_into_chat("hi", "", false).starts_with("Which ONE phone should I use for this message, sir?"));
  EXPECT_TRUE(typed().empty());
  EXPECT_EQ(reads(), 0u);

  EXPECT_NE(agent::_device_pick("S2").find("Ready on your phone, sir: 'hi'. Tap send."), std::string::npos);
  EXPECT_EQ(typed(), std::vector<std::string>{"'hi'"});
  bool on_s2 = false;
  for (const std::string& l : sent()) on_s2 = on_s2 || l.starts_with("-s S2 shell input text");
  EXPECT_TRUE(on_s2);
  agent::set_devices(nullptr);
}

}  // namespace
