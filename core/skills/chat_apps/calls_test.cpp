// Calls by name or number: which road each request takes, on the fake phone and the PC.
#include <gtest/gtest.h>

#include "core/agent/neighbours.h"
#include "core/skills/calling/testing/phone_fixture.h"
#include "core/skills/chat_apps/chat_apps.h"

namespace chat_apps {
namespace {

class Calls : public calling::testing::CallingTest {
 protected:
  void SetUp() override {
    CallingTest::SetUp();
    auto book = std::make_shared<agent::BookInMemory>();
    book->add("mummy", "+919876543210");
    book->add("dost", "Dost Kumar");
    agent::set_contacts(book);
    agent::TARGET_DEV_FN = [this] { return dev; };
    whatsapp_pc_face->call = [this](const std::string& who, bool video) {
      pc_calls.push_back(who + (video ? " video" : " voice"));
      return pc_reply;
    };
  }
  void TearDown() override {
    agent::set_contacts(nullptr);
    agent::TARGET_DEV_FN = nullptr;
    CallingTest::TearDown();
  }
  std::string dev = "pc";
  std::vector<std::string> pc_calls;
  seams::CallPlaced pc_reply{true, "Calling on WhatsApp."};
};

TEST_F(Calls, KnownNumbersGoOutAsSimCallsWhateverTheTarget) {
  phones_on({"S1"});
  rest_ok();
  agent::_number_confirm.set("on", false);
  for (std::string target : {"pc", "phone"}) {
    dev = target;
    adb.clear_log();
    EXPECT_EQ(call_anyone("98765 43210"), "Calling 98765 43210 (9876543210) from 1 phone(s).") << target;
    EXPECT_EQ(sent(), (std::vector<std::string>{"-s S1 shell am start -a android.intent.action.CALL -d tel:9876543210"}));
  }
  // A name whose number the book holds: its twelve digits.
  EXPECT_EQ(call_anyone("mummy"), "Calling mummy (919876543210) from 1 phone(s).");
  EXPECT_TRUE(pc_calls.empty());
}

TEST_F(Calls, KnownNumberWithoutAPhoneOffersWhatsapp) {
  phones_on({});
  rest_ok();
  EXPECT_EQ(call_anyone("mummy"),
            "I have mummy's number but no phone is connected -- I cannot place a SIM call. Shall I use WhatsApp instead?");
}

TEST_F(Calls, NamesAndKinds) {
  phones_on({});
  rest_ok();
  struct Case {
    std::string dev, who, kind, pc_call;  // pc_call "" : the call stays on the phone road
  } cases[] = {
      {"pc", "Karan", "", "Karan voice"},          // no number known: WhatsApp Desktop
      {"pc", "Karan", "video", "Karan video"},
      {"pc", "Karan", " Video call ", "Karan video"},
      {"pc", "Karan", "vid", "Karan video"},
      {"pc", "Karan", "whatsapp video", "Karan voice"},  // does not start with "vid"
      {"pc", "9876543210", "whatsapp", "9876543210 voice"},  // a chat-app kind skips the SIM road
      {"pc", "dost", "WA", "Dost Kumar voice"},    // resolved for the PC
      {"pc", "Karan", "sim", "Karan voice"},
      {"phone", "Karan", "", ""},
      {"phone", "Karan", "what's app", ""},
      {"phone", "12345", "", ""},                  // five digits: a name
  };
  for (const Case& c : cases) {
    dev = c.dev;
    pc_calls.clear();
    call_anyone(c.who, c.kind);
    EXPECT_EQ(pc_calls, c.pc_call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.pc_call})
        << c.dev << " " << c.who << " / " << c.kind;
  }
  // On the phone: a chat-app kind goes to the phone's chat app, a plain call to the SIM road.
  dev = "phone";
  EXPECT_EQ(call_anyone("Karan", "whatsapp"), "No phone is connected, sir.");
  EXPECT_NE(call_anyone("Karan", ""), "No phone is connected, sir.");
}

TEST_F(Calls, EmptyNames) {
  for (std::string who : {"", "   "}) EXPECT_EQ(call_anyone(who, "video"), "Who should I call, sir?");
  EXPECT_TRUE(pc_calls.empty());
  EXPECT_TRUE(adb.lines().empty());
}

TEST_F(Calls, WhatsappCallFromThePcRemembersOnlyAPlacedCall) {
  agent::_last_app.set("pkg", "com.kept");
  EXPECT_EQ(whatsapp_call("mummy", true), "Calling on WhatsApp.");
  EXPECT_EQ(pc_calls, (std::vector<std::string>{"+919876543210 video"}));
  EXPECT_EQ(agent::_last_contact.get_str("name"), "+919876543210");
  EXPECT_EQ(agent::_last_app.get_str("name"), "whatsapp");
  EXPECT_EQ(agent::_last_app.get_str("pkg"), "com.kept");

  // The call's value decides, whatever its sentence says.
  for (std::string failed : {"Karan ki chat NAHI mili.", "WhatsApp did not open.",
                             "Karan's chat opened but I could not find the call button -- the call was NOT placed."}) {
    agent::_last_contact.reset();
    pc_reply = {false, failed};
    EXPECT_EQ(whatsapp_call("Karan"), failed);
    EXPECT_FALSE(agent::_last_contact.get_bool("name")) << failed;
  }
  pc_reply = {true, "Karan ko call ja rahi hai."};
  EXPECT_EQ(whatsapp_call("Karan"), "Karan ko call ja rahi hai.");
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Karan");
  // The stand-in never claims a call and never records the person.
  whatsapp_pc_face->call = seams::whatsapp_pc_stand_ins().call;
  agent::_last_contact.reset();
  whatsapp_call("Karan");
  EXPECT_FALSE(agent::_last_contact.get_bool("name"));
}

TEST_F(Calls, WhatsappCallOnThePhoneTakesTheNameAsSaid) {
  dev = "phone";
  phones_on({});
  rest_ok();
  EXPECT_EQ(whatsapp_call("mummy", true), "No phone is connected, sir.");
  EXPECT_TRUE(pc_calls.empty());
}

TEST_F(Calls, SaveContactNumber) {
  EXPECT_EQ(save_contact_number("Karan", "98765 43210"),
            "Yaad rakh liya: Karan -> +919876543210. Ab inhe seedha message ja payega.");
  EXPECT_EQ(contacts::resolve("karan"), "+919876543210");
  EXPECT_EQ(save_contact_number("Rohan", "12345"), "The number did not go through, sir. Please say it again.");
}

}  // namespace
}  // namespace chat_apps
