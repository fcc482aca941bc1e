#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/repair_face.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/testing/phone_fixture.h"

namespace {

class Send : public calling::testing::CallingTest {
 protected:
  void SetUp() override {
    CallingTest::SetUp();
    repair_face->name_token = [](std::string_view low) { return low == "tinku"; };
    messaging_face->press_send = [this](const std::string& who, const std::string& msg) {
      pressed.emplace_back(who, msg);
      return std::make_pair(press_ok, std::string(press_ok ? "" : "auto-send is off"));
    };
  }
  // The addresses the phone was asked to open.
  std::vector<std::string> links() const {
    std::vector<std::string> out;
    for (const std::string& l : sent())
      if (auto at = l.find("-d '"); at != std::string::npos) out.push_back(l.substr(at + 4, l.size() - at - 5));
    return out;
  }
  bool press_ok = true;
  std::vector<std::pair<std::string, std::string>> pressed;
  seams::Scoped<seams::Repair> repair_face{seams::repair};
};

TEST_F(Send, OddMessages) {
  const std::pair<const char*, bool> cases[] = {
      {"namaste.", false}, {"BHEJO", false}, {"zqxw", true},  {"Tinku!", false},  // a word of a contact's name
      {"zqxw zqxw", false}, {"zqx", false}, {"zq1xw", false}, {"", false},    {"  ??  ", false},
  };
  for (const auto& [msg, odd] : cases) EXPECT_EQ(calling::_odd_message(msg), odd) << msg;
}

TEST_F(Send, AnOddWordIsReadBackFirst) {
  phones_on({"S1"});
  rest_ok();
  const std::string word(45, 'z');
  EXPECT_EQ(calling::_send_on_phone("Asha", "98765 43210", " " + word + " "),
            "Send '" + std::string(40, 'z') + "' to Asha, sir? Say yes or no.");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(agent::_last_contact.get("name"), nullptr);
  clock += 60;
  EXPECT_EQ(calling::_pending_msg_answer("haan"), "Sent to Asha on your phone, sir: '" + std::string(45, 'z').substr(0, 60) + "'.");
  EXPECT_EQ(links(), std::vector<std::string>{"https://wa.me/9876543210?text=" + word});
  EXPECT_EQ(calling::_send_on_phone("Asha", "9876543210", "zqxw").substr(0, 11), "Send 'zqxw'");  // the leave was one-shot

  EXPECT_EQ(calling::_pending_msg_answer("nahi"), "Okay, sir -- nothing sent. Tell me the message again.");
  calling::_send_on_phone("Asha", "9876543210", "zqxw");
  EXPECT_EQ(calling::_pending_msg_answer("kya hua"), std::nullopt);
  clock += 60.5;
  EXPECT_EQ(calling::_pending_msg_answer("haan"), std::nullopt);
  EXPECT_EQ(links().size(), 1u);
}

TEST_F(Send, LinkTextAndTheSendVerdict) {
  phones_on({"S1"});
  rest_ok();
  EXPECT_EQ(calling::_send_on_phone("Asha", "+91 98765 43210", ""), "Asha's chat is open on your phone, sir.");
  EXPECT_TRUE(pressed.empty());
  EXPECT_EQ(calling::_send_on_phone("Asha", "9876543210", "kal 5 baje aana"), "Sent to Asha on your phone, sir: 'kal 5 baje aana'.");
  EXPECT_EQ(calling::_send_on_phone("Asha", "9876543210", "नमस्ते"), "Sent to Asha on your phone, sir: 'नमस्ते'.");
  press_ok = false;
  EXPECT_EQ(calling::_send_on_phone("Asha", "9876543210", "it's done"),
            "Asha's chat is open on your phone with the message ready, sir. Tap send.");
  EXPECT_EQ(links(), (std::vector<std::string>{"https://wa.me/919876543210", "https://wa.me/9876543210?text=kal%205%20baje%20aana",
                                               "https://wa.me/9876543210?text=%E0%A4%A8%E0%A4%AE%E0%A4%B8%E0%A5%8D%E0%A4%A4%E0%A5%87",
                                               "https://wa.me/9876543210?text=it%27s%20done"}));
  EXPECT_EQ(pressed.back(), std::make_pair(std::string("Asha"), std::string("it's done")));
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Asha");
  EXPECT_EQ(agent::_last_app.get_str("name"), "whatsapp");
  // A quote in the text is quoted the way the reply language shows it.
  press_ok = true;
  EXPECT_EQ(calling::_send_on_phone("Asha", "9876543210", "it's done"), "Sent to Asha on your phone, sir: \"it's done\".");
}

TEST_F(Send, NothingIsOpenedWithoutANumberOrAPhone) {
  phones_on({"S1"});
  adb.on({"-s", "S1", "shell", "am", "start", "-a", "android.intent.action.VIEW", "**"}, {"", "error: device offline", 1});
  rest_ok();
  EXPECT_EQ(calling::_send_on_phone("Asha", "98765 4321", "hi"), "I do not have a usable number for Asha, sir.");
  EXPECT_EQ(calling::_send_on_phone("Asha", "9876543210", "hi"), "I could not open WhatsApp on your phone, sir.");
  EXPECT_EQ(agent::_last_contact.get("name"), nullptr);
  EXPECT_EQ(agent::_last_app.get("name"), nullptr);
  phones_on({});
  EXPECT_EQ(calling::_send_on_phone("Asha", "9876543210", "hi"), "No phone is connected, sir.");
  phones_on({"S1", "S2"});
  EXPECT_EQ(calling::_send_on_phone("Asha", "9876543210", "hi"),
            "Which ONE phone should I use for this message, sir? 1) S1   2) S2   -- say the number.");
}

}  // namespace
