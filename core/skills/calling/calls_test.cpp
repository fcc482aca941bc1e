#include <gtest/gtest.h>

#include <algorithm>

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/calls/ai_call.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/testing/phone_fixture.h"

namespace {

const std::string CALL_ON_S1 = "-s S1 shell am start -a android.intent.action.CALL -d tel:";
const std::string SPEAKER = " I will talk as soon as they pick up -- keep the phone on speaker, close to the PC.";

class Calls : public calling::testing::CallingTest {
 protected:
  // One phone with Karan, Kiran Bala and Papa on it.
  void one_phone() {
    phones_on({"S1"});
    contact_rows("S1", {{"Karan", "98111 22233"}, {"Kiran Bala", "9822233344"}, {"Papa", "9876500001"}});
  }
  int dials() const {
    return static_cast<int>(std::ranges::count_if(sent(), [](const std::string& l) { return l.find("action.CALL") != std::string::npos; }));
  }
};

TEST_F(Calls, BareNumberWaitsForItsYes) {
  one_phone();
  rest_ok();
  EXPECT_EQ(calling::phone_call("9876543210"), "Call 9876543210, sir? Say yes or no.");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(calling::_pending_call_answer("open youtube"), std::nullopt);  // not an answer: it keeps waiting
  clock += 30.0;
  EXPECT_EQ(calling::_pending_call_answer("haan"), "Calling 9876543210 from 1 phone(s).");
  EXPECT_EQ(sent(), std::vector<std::string>{CALL_ON_S1 + "9876543210"});
  EXPECT_EQ(agent::_last_contact.get("name"), nullptr);  // a bare number is no contact
  EXPECT_EQ(calling::_pending_call_answer("haan"), std::nullopt);

  calling::phone_call("9876543210");
  EXPECT_EQ(calling::_pending_call_answer("nahi"), "Cancelled, sir -- no call was made.");
  calling::phone_call("9876543210");
  clock += 30.5;
  EXPECT_EQ(calling::_pending_call_answer("haan"), std::nullopt);
  EXPECT_EQ(dials(), 1);
}

TEST_F(Calls, NumberQuestionFollowsTheSettingAndTheSpokenSwitch) {
  one_phone();
  rest_ok();
  struct Case {
    json setting, spoken;
    bool live, asks;
  };
  const Case cases[] = {{true, nullptr, false, true},  {true, false, false, false}, {false, true, false, true},
                        {false, nullptr, false, false}, {true, nullptr, true, false}};
  for (const Case& c : cases) {
    settings({{"confirm_number_call", c.setting}});
    agent::_number_confirm.set("on", c.spoken);
    agent::_current.set("live", c.live);
    std::string got = calling::phone_call("98765 43210");
    EXPECT_EQ(got == "Call 98765 43210, sir? Say yes or no.", c.asks) << got;
  }
}

TEST_F(Calls, AmbiguousNameIsOfferedAndThePickDials) {
  one_phone();
  rest_ok();
  EXPECT_EQ(calling::_call_on_phone("kiran"), "Which one shall I call, sir? 1) Kiran Bala   2) Karan   -- say the number.");
  EXPECT_EQ(dials(), 0);
  EXPECT_EQ(calling::contact_pick("2"), "Calling Karan (+919811122233) from 1 phone(s).");
  EXPECT_EQ(sent().back(), CALL_ON_S1 + "+919811122233");
  EXPECT_TRUE(agent::_pending_contact.get("options").empty());
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Karan");
  EXPECT_EQ(calling::_call_on_phone("Papa"), "Calling Papa (+919876500001) from 1 phone(s).");  // exact: no question
  EXPECT_EQ(calling::_call_on_phone("zzyzx"),
            "No one like 'zzyzx' is in your phone's 3 contacts, sir. Please say the name again.");
}

TEST_F(Calls, FailedCallsSayWhy) {
  phones_on({});
  adb.on({"-s", "S1", "shell", "am", "start", "**"}, {"", "cmd: timed out", 1});
  rest_ok();
  EXPECT_EQ(calling::_call_on_phone("kiran"), "I could not read the contact list from your phone, sir.");
  settings({{"confirm_number_call", false}});
  EXPECT_EQ(calling::phone_call("9876543210"), "No phone is connected for calling, sir.");
  EXPECT_EQ(calling::phone_call("  "), "Who should I call, sir?");
  phones_on({"S1"});
  EXPECT_EQ(calling::phone_call("9876543210"),
            "The call to 9876543210 did not go through on your phone, sir -- the phone did not answer in time.");
}

TEST_F(Calls, HangUpTellsAdbFromTheBridge) {
  phones_on({"S1"});
  auto key = adb.on({"-s", "S1", "shell", "input", "keyevent", "**"}, {"", "error: device offline", 1});
  rest_ok();
  EXPECT_EQ(calling::phone_end_call(),
            "I could not end the call on your phone, sir -- the phone is not reachable over ADB right now -- please reconnect it.");
  fakes::FakeAdb::nth(key, 2, {""});
  EXPECT_EQ(calling::phone_end_call(), "Ended the call on your phone, sir.");
  EXPECT_EQ(sent().back(), "-s S1 shell input keyevent '6'");

  phones_on({});
  phones::set_bridge([](const phones::AdbCommand&, const std::string&, bool, double) { return phones::AdbResult{1, "", "bridge: no such action"}; },
                     [] { return std::vector<std::string>{"br-7"}; });
  EXPECT_EQ(calling::phone_end_call(),
            "Ending a call does not work through the Bridge app yet, sir -- please end it on the phone itself. The phone is connected.");
  phones::set_bridge(nullptr, nullptr);
}

TEST_F(Calls, AiCallStartsOnItsOwnDialAndEnds) {
  one_phone();
  rest_ok();
  EXPECT_EQ(calling::ai_call("Papa", " ask if the parcel came "), "Calling Papa (+919876500001) from 1 phone(s)." + SPEAKER);
  json st = ai_call::STATE();
  EXPECT_TRUE(st["active"].get<bool>());
  EXPECT_EQ(st["who"], "Papa");
  EXPECT_EQ(st["goal"], "ask if the parcel came");
  EXPECT_EQ(st["serial"], "S1");
  EXPECT_EQ(st["id"].get<std::string>().size(), 8u);
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(calling::pending_ai_call()["at"], 0.0);
  EXPECT_EQ(calling::ai_call("Papa", "again"), "An AI call is already running, sir.");
  // In test mode no watch runs: the call rings until it is ended, however long.
  clock += ai_call::MAX_SECONDS;
  EXPECT_TRUE(ai_call::active());
  ai_call::_reset_for_tests();
  EXPECT_EQ(calling::ai_call(" ", "x"), "Who should I call, sir?");
}

TEST_F(Calls, AiGoalFollowsItsQuestionOfferOrPhonePickAndNothingElse) {
  one_phone();
  rest_ok();
  // Through the number question.
  EXPECT_EQ(calling::ai_call("9876543210", "tell him I am late"), "Call 9876543210, sir? Say yes or no.");
  EXPECT_EQ(calling::_pending_call_answer("haan"), "Calling 9876543210 from 1 phone(s)." + SPEAKER);
  ai_call::_reset_for_tests();

  // Another dial between the question and its yes takes the goal away.
  calling::ai_call("9876543210", "tell him I am late");
  EXPECT_EQ(calling::_call_on_phone("Papa"), "Calling Papa (+919876500001) from 1 phone(s).");
  EXPECT_EQ(calling::_pending_call_answer("haan"), "Calling 9876543210 from 1 phone(s).");
  EXPECT_FALSE(ai_call::active());

  // Through the offer it opened; an offer it did not open never carries it. (Each pick teaches
  // the book the spoken name, so the book is emptied before the next request.)
  EXPECT_EQ(calling::ai_call("kiran", "ask about the rent"),
            "Which one shall I call, sir? 1) Kiran Bala   2) Karan   -- say the number.");
  clock += 119;
  EXPECT_EQ(calling::contact_pick("1"), "Calling Kiran Bala (+919822233344) from 1 phone(s)." + SPEAKER);
  ai_call::_reset_for_tests();
  store(json::object());
  EXPECT_EQ(calling::ai_call("kiran", "ask about the rent").substr(0, 9), "Which one");
  calling::phone_find_contact("kiran");  // the user's own look-up replaces the offer
  EXPECT_EQ(calling::contact_pick("1"), "Kiran Bala: +919822233344.");
  agent::_current.set("text", "kiran ko call karo");
  calling::phone_find_contact("kiran");
  EXPECT_EQ(calling::contact_pick("2"), "Calling Karan (+919811122233) from 1 phone(s).");

  // A no disarms; a goal 120 s old is an ordinary call.
  store(json::object());
  EXPECT_EQ(calling::ai_call("9876543210", "x"), "Call 9876543210, sir? Say yes or no.");
  calling::_pending_call_answer("nahi");
  EXPECT_EQ(calling::pending_ai_call()["at"], 0.0);
  EXPECT_EQ(calling::ai_call("kiran", "x").substr(0, 9), "Which one");
  clock += 120;
  EXPECT_EQ(calling::contact_pick("2"), "Calling Karan (+919811122233) from 1 phone(s).");
  EXPECT_FALSE(ai_call::active());
}

TEST_F(Calls, AiGoalWaitsThroughThePhoneQuestion) {
  settings({{"confirm_number_call", false}});
  phones_on({"S1", "S2"});
  rest_ok();
  EXPECT_EQ(calling::ai_call("9876543210", "ask"), "Which ONE phone should I use for the call, sir? 1) S1   2) S2   -- say the number.");
  auto resume = agent::_after_phone_pick.take();
  ASSERT_TRUE(resume);
  agent::devices()->select("phone", "S2");  // the router's pick
  EXPECT_EQ(resume(), "Calling 9876543210 from 1 phone(s)." + SPEAKER);
  EXPECT_EQ(sent().back(), "-s S2 shell am start -a android.intent.action.CALL -d tel:9876543210");
  agent::devices()->select("phone", "");

  phones_on({});
  ai_call::_reset_for_tests();
  EXPECT_EQ(calling::ai_call("9876543210", "ask"),
            "Connect your phone first, sir -- the AI call goes out from your phone, on speaker, next to the PC.");
  EXPECT_EQ(calling::pending_ai_call()["at"], 0.0);
}

}  // namespace
