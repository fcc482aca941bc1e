// Calls end to end through POST /api/command: the model (Gemini's fake) calls the tools, the
// router takes the answers on the next turn, and a fake phone dials.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/router_face.h"
#include "core/agent/tables/tools.h"
#include "core/agent/wiring.h"
#include "core/calls/ai_call.h"
#include "core/router/router.h"
#include "core/router/wire.h"
#include "core/skills/calling/testing/e2e_wiring.h"
#include "core/skills/calling/testing/phone_fixture.h"
#include "core/skills/calling/wire.h"
#include "tests/testing/assistant.h"

namespace {

// Joins the fake phone of the calling tests with a running assistant, so a typed command passes
// through the router and the tools down to the recorded adb commands.
class CallingEndToEnd : public calling::testing::CallingTest, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    e2e::testing::data_dir();  // the server's data folder, fixed before the book's fixture reads it
    CallingTest::SetUp();
    start({.gemini_key = "AIza-e2e-calling-key-000"});
    // The router and the calling tools are wired into this test's own registry before the first
    // command is sent.
    calling::testing::wire_router_and_calling(registry_);
    settings(json::object());
    srv();
  }
  void TearDown() override {
    // The assistant is stopped before the wiring it uses is taken away, and the phone fixture goes
    // last.
    stop();
    calling::testing::unwire_router_and_calling();
    CallingTest::TearDown();
  }
  std::string command(const std::string& text) { return reply(text); }
  int dials() const {
    // Counts direct dials only. Opening a chat link uses a VIEW action and would not be included.
    return static_cast<int>(std::ranges::count_if(sent(), [](const std::string& l) { return l.find("action.CALL") != std::string::npos; }));
  }

 private:
  seams::Scoped<seams::Router> router_face_{seams::router};
  wiring::Registry registry_;
};

TEST_F(CallingEndToEnd, ANumberIsDialledOnlyAfterTheYes) {
  phones_on({"S1"});
  rest_ok();
  // The spoken text says nothing about a call, so the dial request can only come from this queued
  // model answer.
  gem.push(fakes::gemini_call("phone_call", {{"number", "9876543210"}}));
  EXPECT_EQ(command("zara dekhna yaar"), "Call 9876543210, sir? Say yes or no.");
  EXPECT_EQ(gem.count(), 1u);
  EXPECT_EQ(dials(), 0);
  EXPECT_EQ(command("haan"), "Calling 9876543210 from 1 phone(s).");
  ASSERT_FALSE(sent().empty());
  EXPECT_EQ(sent().back(), "-s S1 shell am start -a android.intent.action.CALL -d tel:9876543210");
  EXPECT_EQ(gem.count(), 1u);  // the answer never went to the model

  gem.push(fakes::gemini_call("phone_call", {{"number", "9876543210"}}));
  command("zara dekhna yaar");
  EXPECT_EQ(command("nahi"), "Cancelled, sir -- no call was made.");
  // Still the one dial from the first round, so the "no" added none.
  EXPECT_EQ(dials(), 1);
}

TEST_F(CallingEndToEnd, AnOfferedContactIsPickedByNumber) {
  phones_on({"S1"});
  contact_rows("S1", {{"Karan", "98111 22233"}, {"Kiran Bala", "9822233344"}});
  rest_ok();
  gem.push(fakes::gemini_call("phone_call", {{"number", "kiran"}}));
  // "Kiran Bala" holds the spoken word whole, while "Karan" shares only its consonants k, r and n,
  // hence this order. Neither name equals "kiran", so the user is asked.
  EXPECT_EQ(command("zara dekhna yaar"), "Which one shall I call, sir? 1) Kiran Bala   2) Karan   -- say the number.");
  EXPECT_EQ(command("2"), "Calling Karan (+919811122233) from 1 phone(s).");
  ASSERT_FALSE(sent().empty());
  // The contact was stored as "98111 22233" but is dialled with its country code.
  EXPECT_EQ(sent().back(), "-s S1 shell am start -a android.intent.action.CALL -d tel:+919811122233");
  // The offer is used up by the pick, so a later bare number cannot choose from it again.
  EXPECT_TRUE(agent::_pending_contact.get("options").empty());
  EXPECT_EQ(gem.count(), 1u);
}

TEST_F(CallingEndToEnd, AnAskOnTheCallRequestDialsAndHandsOverTheGoal) {
  phones_on({"S1"});
  contact_rows("S1", {{"Papa", "9876500001"}});
  rest_ok();
  EXPECT_EQ(command("Vantorix papa ko call karke pooch kal aa rahe ho kya"),
            "Calling Papa (+919876500001) from 1 phone(s). I will talk as soon as they pick up -- keep the phone on "
            "speaker, close to the PC.");
  json st = ai_call::STATE();
  EXPECT_TRUE(st["active"].get<bool>());
  // The goal is what follows the call request in the sentence, without the name or the words that
  // asked for the call.
  EXPECT_EQ(st["goal"], "pooch kal aa rahe ho kya");
  // The first call is still active, so a second one is refused and no new goal takes over.
  EXPECT_EQ(command("papa ko call karke bata do main late aaunga"), "An AI call is already running, sir.");
  // No model answer was queued and none was requested: the router handled both sentences by
  // itself.
  EXPECT_EQ(gem.count(), 0u);
}

}  // namespace
