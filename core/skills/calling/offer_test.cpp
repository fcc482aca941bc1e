#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/agent/wiring.h"
#include "core/pc/testing/fake_whatsapp.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/testing/phone_fixture.h"
#include "core/skills/calling/wire.h"

namespace {

using Strings = std::vector<std::string>;

class Offer : public calling::testing::CallingTest {
 protected:
  void phone_offer(const Strings& names, const Strings& numbers, const std::string& intent, const std::string& message = "") {
    calling::_offer_contacts("plumber", names, numbers, message, "phone", intent);
  }
};

TEST(OptionIndex, AnswersToAnOffer) {
  const Strings three = {"Gas Agency", "Milk Booth", "Tarun"};
  const Strings one = {"Asha"};
  struct Case {
    const char* choice;
    Strings options;
    std::optional<long> want;
  };
  const Case cases[] = {
      {" 2 ", three, 1},          {"0", three, -1},       {"-1", three, -2},       {"7", three, 6},
      {"२", three, 1},            {"haan", one, 0},       {"haan", three, std::nullopt},
      {"dusra wala", three, 1},   {"number teen", three, 2}, {"agency", three, 0},
      {"agency", {"Gas Agency", "Travel Agency"}, std::nullopt}, {"ab", {"Abhi", "Abbas"}, std::nullopt},
      {"ab", {"AB", "Abbas"}, 0}, {"TARUN!", three, 2},   {"", three, std::nullopt}, {"??", three, std::nullopt},
      {"milk booth wala", three, 1},              // the answer holds one option's whole name
      {"agency", {"राहुल", "Gas Agency"}, 1},    // a name with no Latin letters contains nothing
  };
  for (const Case& c : cases) EXPECT_EQ(calling::_option_index(c.choice, c.options), c.want) << c.choice;
}

TEST_F(Offer, UnusableAnswersKeepTheOfferAndRenewIt) {
  EXPECT_EQ(calling::contact_pick("1"), "I have not offered a contact list yet.");
  phone_offer({"Asha", "Ravi"}, {"+911", "+912"}, "show");
  clock += 100;
  const std::pair<const char*, const char*> cases[] = {
      {"3", "There were not that many options, sir. Please say the number again."},
      {"0", "There were not that many options, sir. Please say the number again."},
      {"kuch bhi", "Please say a number from 1 to 2, sir."},
  };
  for (const auto& [choice, want] : cases) EXPECT_EQ(calling::contact_pick(choice), want) << choice;
  EXPECT_EQ(agent::_pending_contact.get_num("at"), clock);
  EXPECT_EQ(agent::_pending_contact.get("options").size(), 2u);
  phone_offer({"Asha"}, {"+911"}, "show");
  EXPECT_EQ(calling::contact_pick("kuch bhi"), "Did you mean Asha, sir? Say yes or no.");
  EXPECT_EQ(calling::contact_pick("haan"), "Asha: +911.");
  EXPECT_TRUE(agent::_pending_contact.get("options").empty());
  EXPECT_EQ(agent::_pending_contact.get_str("where"), "pc");
}

TEST_F(Offer, PickCarriesOutTheIntentAndLearnsTheSpokenName) {
  phones_on({"S1"});
  rest_ok();
  phone_offer({"Asha", "Ravi Plumber"}, {"+919800000001", "+919800000002"}, "message", "kal aana");
  EXPECT_EQ(calling::contact_pick("2"), "Ravi Plumber's chat is open on your phone with the message ready, sir. Tap send.");
  EXPECT_EQ(sent().back(), "-s S1 shell am start -a android.intent.action.VIEW -d 'https://wa.me/919800000002?text=kal%20aana'");
  EXPECT_EQ(contacts::lookup_exact("plumber"), "Ravi Plumber");
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Ravi Plumber");

  // A PC offer goes to WhatsApp Desktop; an empty message only opens the chat.
  pc::testing::FakeWhatsapp desktop("Opened Asha's chat.");
  calling::_offer_contacts("asha", {"Asha"}, {}, "", "pc");
  EXPECT_EQ(calling::contact_pick("1"), "Opened Asha's chat.");
  EXPECT_EQ(desktop.sent(), (std::vector<std::pair<std::string, std::string>>{{"Asha", ""}}));
}

// A pick writes its lines once, from the tool table (the router's numbered answers come that way)
// or called straight, and so does an answer with nothing offered.
TEST_F(Offer, EveryPickIsTracedOnce) {
  trace::testing::Log log;
  seams::Scoped<seams::Calling> face(seams::calling);
  agent::ToolTable tools;
  wiring::Registry r(tools);
  calling::wire(r);
  pc::testing::FakeWhatsapp desktop("Opened Asha's chat.");
  EXPECT_EQ(tools.call("contact_pick", {{"choice", "1"}}), "I have not offered a contact list yet.");
  calling::_offer_contacts("asha", {"Asha"}, {}, "", "pc");
  EXPECT_EQ(tools.call("contact_pick", {{"choice", "1"}}), "Opened Asha's chat.");
  calling::_offer_contacts("asha", {"Asha"}, {}, "", "pc");
  EXPECT_EQ(calling::contact_pick("1"), "Opened Asha's chat.");
  EXPECT_EQ(trace::testing::calls_of({"agent.contact_pick"}), (Strings{
                                                                  "-> agent.contact_pick ('1',)",
                                                                  "<- agent.contact_pick  N.Ns  I have not offered a contact list yet.",
                                                                  "-> agent.contact_pick ('1',)",
                                                                  "<- agent.contact_pick  N.Ns  Opened Asha's chat.",
                                                                  "-> agent.contact_pick ('1',)",
                                                                  "<- agent.contact_pick  N.Ns  Opened Asha's chat.",
                                                              }));
}

TEST_F(Offer, AnotherNameWhileTheOfferWaits) {
  listed({{"Doctor Sharma", "+911"}, {"Doctor Verma", "+912"}, {"Bus Depot", "+913"}, {"Meena", "+914"}});
  phone_offer({"Ravi", "Raju"}, {"+915", "+916"}, "show");
  for (const char* no : {"open youtube", "one two three four", "whatsapp", "nobody here"})
    EXPECT_EQ(calling::_pending_other_name(no), std::nullopt) << no;
  EXPECT_EQ(calling::_pending_other_name("Doctors"), "Which one, sir? 1) Doctor Verma   2) Doctor Sharma   -- say the number.");
  EXPECT_EQ(agent::_pending_contact.get_str("spoken"), "Doctor");  // the name without its final s came first
  EXPECT_EQ(calling::_pending_other_name("meena"), "Meena: +914.");  // sure: acted on at once
  EXPECT_TRUE(agent::_pending_contact.get("options").empty());

  // A waiting message never goes to a new name unasked.
  phone_offer({"Ravi", "Raju"}, {"+915", "+916"}, "message", "kal aana");
  EXPECT_EQ(calling::_pending_other_name("Meena"), "Did you mean Meena, sir? Say yes or no.");
  EXPECT_EQ(agent::_pending_contact.get_str("message"), "kal aana");
  EXPECT_EQ(agent::_pending_contact.get("numbers"), json::array({"+914"}));

  calling::_offer_contacts("x", {"Ravi"}, {}, "", "pc");
  EXPECT_EQ(calling::_pending_other_name("Meena"), std::nullopt);
}

TEST_F(Offer, FindContactIntentFollowsTheWholeUtterance) {
  listed({{"Doctor Sharma", "+911"}, {"Doctor Verma", "+912"}});
  const std::pair<const char*, const char*> cases[] = {
      {"doctor ko call karo", "call"},          {"doctor ko message bhejo", "message"},
      {"phone mein doctor hai kya", "show"},    {"doctor ko call karo aur message bhi", "call"},
      {"doctor ko milado", "call"},             {"doctor ka recall number", "show"},
  };
  for (const auto& [said, intent] : cases) {
    agent::_current.set("text", said);
    EXPECT_EQ(calling::phone_find_contact("doctor"), "Found: 1) Doctor Verma   2) Doctor Sharma   -- say the number.");
    EXPECT_EQ(agent::_pending_contact.get_str("intent"), intent) << said;
    EXPECT_EQ(agent::_pending_contact.get_str("asked"), said);
  }
  EXPECT_EQ(calling::phone_find_contact(" zzz "), "No one like ' zzz ' is in your phone's 2 contacts, sir.");
  EXPECT_EQ(agent::_pending_contact.get_str("spoken"), "doctor");  // the waiting offer stays
  listed({});
  EXPECT_EQ(calling::phone_find_contact("doctor"), "I could not read the contact list from your phone, sir.");
}

TEST_F(Offer, MessageThatIsOnlyAName) {
  settings({{"kin", {{"mummy", "Asha"}}}, {"contacts", {{"ravi", "+919800000001"}, {"chintu", "Chintan"}}}});
  const std::pair<const char*, const char*> cases[] = {
      {"hello", ""}, {"good night", ""}, {"kal milte hain phir se", ""},
      {"Mummy!", "Mummy"}, {"ravi", "Ravi"}, {"chintu", "Chintan"}, {"kal aana", ""},
  };
  for (const auto& [msg, want] : cases) EXPECT_EQ(calling::_message_is_name(msg), want) << msg;
}

}  // namespace
