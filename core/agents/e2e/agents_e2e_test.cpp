// The phone screen agent end to end: the real routes, router and Agent, the fake Gemini and Groq
// and the fake adb phone, turn by turn from a take-over to a confirmed tap.
#include <gtest/gtest.h>

#include "core/loop/agent.h"
#include "core/agent/neighbours.h"
#include "core/agent/wiring.h"
#include "core/agents/agents.h"
#include "core/agents/wire.h"
#include "core/phones/wire.h"
#include "core/router/wire.h"
#include "core/skills/app_control/testing/bench.h"
#include "core/skills/app_control/wire.h"
#include "tests/fakes/cloud_replies.h"
#include "tests/testing/assistant.h"

namespace agents {
namespace {

[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);

// A shop's order page: its title and the pay button.
const std::string ORDER_PAGE =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?><hierarchy rotation=\"0\">"
    "<node index=\"0\" text=\"\" resource-id=\"\" class=\"android.widget.FrameLayout\" package=\"com.shop\" "
    "clickable=\"false\" bounds=\"[0,0][1080,2400]\">"
    "<node index=\"0\" text=\"Charger order\" resource-id=\"com.shop:id/title\" class=\"android.widget.TextView\" "
    "package=\"com.shop\" clickable=\"false\" bounds=\"[0,100][1080,200]\"/>"
    "<node index=\"1\" text=\"Pay now\" resource-id=\"com.shop:id/pay\" class=\"android.widget.Button\" "
    "package=\"com.shop\" clickable=\"true\" bounds=\"[40,2200][1040,2300]\"/>"
    "</node></hierarchy>";

class ScreenAgentEndToEnd : public app_control::testing::Bench, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    Bench::SetUp();
    agent::NOW_FN = nullptr;  // the model loop keeps real time
    vision_agent::SLEEP_FN = [](double) {};
    start({.gemini_key = "AIza-e2e-agents-key-0000"});
    env("GROQ_KEY", "gsk_e2e_agents_key_00000000000000000000000");
    wiring::Registry r;
    phones::wire(r);
    router::wire(r);
    app_control::wire(r);
    wire(r);
    unbind_at_stop(r.bound_tools());
    srv();
  }
  // One selected phone, awake, with the shop's order page in front.
  void order_page_on_the_phone() {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  dev = "phone";
  agent::devices()->select("phone", "S1");
  front_fn = [](const std::string&) { return std::string("com.shop/.OrderActivity"); };
  adb.on({"-s", "S1", "shell", "dumpsys", "power"}, {"  mWakefulness=Awake\n"});
  adb.on({"-s", "S1", "shell", "dumpsys", "window"}, {"  mDreamingLockscreen=false\n"});
  adb.on({"-s", "S1", "exec-out", "uiautomator dump /dev/tty"}, {ORDER_PAGE});
  }
  void TearDown() override {
    stop();
    vision_agent::_clear_pending();
    vision_agent::SLEEP_FN = vision_agent::_real_sleep;
    Bench::TearDown();
  }
};

TEST_F(ScreenAgentEndToEnd, ATakeOverBecomesATaskAndTheRiskyTapWaitsForHaan) {
  order_page_on_the_phone();

  gem.push(fakes::gemini_text("Okay."));
  EXPECT_EQ(reply("zara dekhna yaar"),
            "I did not catch that, sir. On your phone I can see Shop (unknown): Charger order, Pay now. What should I "
            "do here?");
  EXPECT_EQ(vision_agent::pending_kind(), "goal");

  groq.push(fakes::groq_text(R"(Tapping it. {"action":"tap","id":"e1"})"));
  EXPECT_EQ(reply("charger wala order pura karo"), "Tap 'Pay now' on your phone, sir? Say yes or no.");
  auto plans = [&] {
    std::vector<std::string> out;
    for (const auto& q : groq.requests())
      if (q.body.find(vision_agent::SYSTEM) != std::string::npos) out.push_back(q.body);
    return out;
  };
  ASSERT_EQ(plans().size(), 1u);
  EXPECT_NE(plans()[0].find("GOAL: charger wala order pura karo"), std::string::npos);
  auto taps = [&] {
    app_control::testing::Lines sent = sent_to("S1");
    return std::count(sent.begin(), sent.end(), "shell input tap 540 2250");
  };
  EXPECT_EQ(taps(), 0);

  groq.push(fakes::groq_text(R"({"action":"done","message":"Paid, sir."})"));
  EXPECT_EQ(reply("haan"), "Paid, sir.");
  EXPECT_EQ(taps(), 1);
  EXPECT_EQ(plans().size(), 2u);
  EXPECT_FALSE(vision_agent::pending());
  EXPECT_EQ(gem.count(), 1u);  // the answers never went to the chat model
}

// A task started by name while a take-over waits for its goal asks its own question; that
// question outlives the turn that asked it, and "haan" taps once.
TEST_F(ScreenAgentEndToEnd, ATaskStartedDuringATakeOverKeepsItsQuestion) {
  order_page_on_the_phone();

  gem.push(fakes::gemini_text("Okay."));
  EXPECT_NE(reply("zara dekhna yaar").find("What should I do here?"), std::string::npos);
  EXPECT_EQ(vision_agent::pending_kind(), "goal");

  groq.push(fakes::groq_text(R"({"action":"tap","id":"e1"})"));
  EXPECT_EQ(reply("task karo: charger wala order pura karo"), "Tap 'Pay now' on your phone, sir? Say yes or no.");
  EXPECT_EQ(vision_agent::pending_kind(), "confirm");

  groq.push(fakes::groq_text(R"({"action":"done","message":"Paid, sir."})"));
  EXPECT_EQ(reply("haan"), "Paid, sir.");
  app_control::testing::Lines sent = sent_to("S1");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "shell input tap 540 2250"), 1);
  EXPECT_FALSE(vision_agent::pending());
}

}  // namespace
}  // namespace agents
