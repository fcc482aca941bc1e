// A WhatsApp message from the PC end to end: the command route and the model loop pick the
// messaging tool, the search lists one person, and the message goes out only in that person's
// verified chat on the fake desktop.
#include <gtest/gtest.h>

#include "core/loop/agent.h"
#include "core/agent/neighbours.h"
#include "core/agent/wiring.h"
#include "core/pc/whatsapp.h"
#include "core/skills/messaging/wire.h"
#include "core/skills/whatsapp_pc/testing/bench.h"
#include "core/skills/whatsapp_pc/wire.h"
#include "tests/testing/assistant.h"

namespace whatsapp_pc {
namespace {

using testing::Lines;
namespace ctl = platform::ctl;

class Command : public testing::Bench, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    Bench::SetUp();
    start({.gemini_key = "AIza-e2e-whatsapp-pc-key-0"});
    agent::TARGET_DEV_FN = [] { return std::string("pc"); };
    wiring::Registry r;
    messaging::wire(r);
    wire(r);
    unbind_at_stop(r.bound_tools());
    srv();
  }
  void TearDown() override {
    stop();
    agent::TARGET_DEV_FN = nullptr;
    Bench::TearDown();
  }
};

TEST_F(Command, AMessageByNameGoesOutOnlyInTheVerifiedChat) {
  whatsapp();
  node("Kavya Rao 9:15 pm See you", 200, 300, ctl::list_item);
  chat_open("Kavya Rao");
  Assistant::gem.push(fakes::gemini_call("whatsapp_message", {{"to", "Kavya"}, {"message", "hello"}}));
  std::string said = reply("Kavya ko whatsapp pe hello bhejo");
  EXPECT_TRUE(text::contains(said, "Sent to Kavya Rao on WhatsApp: hello")) << said;
  EXPECT_EQ(copies(), (Lines{"Kav", "Kav", "hello"}));
  EXPECT_EQ(chords().back(), "enter");
}

TEST_F(Command, TheWrongChatSendsNothing) {
  whatsapp();
  node("Kavya Rao", 200, 300, ctl::list_item);
  chat_open("Rohit");
  Assistant::gem.push(fakes::gemini_call("whatsapp_message", {{"to", "Kavya"}, {"message", "hello"}}));
  std::string said = reply("Kavya ko whatsapp pe hello bhejo");
  EXPECT_TRUE(text::contains(said, "I sent NOTHING")) << said;
  Lines c = copies();
  EXPECT_EQ(std::count(c.begin(), c.end(), "hello"), 0);
}

}  // namespace
}  // namespace whatsapp_pc
