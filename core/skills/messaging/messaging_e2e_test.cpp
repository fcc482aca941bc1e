// A typed message command answered end to end in phone mode: the real routes and Agent, the
// model's tool call, the phone's contact list, the click-to-chat link and the Send press on a
// fake phone whose screen follows the link and the tap.
#include <gtest/gtest.h>

#include "base/json.h"
#include "core/loop/agent.h"
#include "core/agent/messaging_face.h"
#include "core/agent/neighbours.h"
#include "core/agent/router_face.h"
#include "core/agent/wiring.h"
#include "core/skills/messaging/testing/phone_chat.h"
#include "core/router/wire.h"
#include "core/skills/messaging/wire.h"
#include "tests/testing/assistant.h"

namespace {

[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);

class MessageCommand : public messaging::testing::PhoneChat, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    PhoneChat::SetUp();
    agent::NOW_FN = nullptr;  // the model loop keeps real time
    start({.gemini_key = "AIza-e2e-messaging-key-00"});
    agent::TARGET_DEV_FN = [] { return std::string("phone"); };
    wiring::Registry r;
    messaging::wire(r);
    unbind_at_stop(r.bound_tools());

    contact_rows("S1", {{"Tarun", "+91 98123 45678"}, {"Tanvi", "+91 98123 00000"}});
    leads_to({"-s", "S1", "shell", "am", "start", "-a", "android.intent.action.VIEW", "**"}, "chat");
    leads_to(messaging::testing::SEND_TAP, "sent");
    screen("wa_chat_tarun_sent.xml", "sent");
    screen("wa_chat_tarun.xml", "chat");
    rest_ok();
    srv();
  }
  void TearDown() override {
    stop();
    agent::TARGET_DEV_FN = nullptr;
    PhoneChat::TearDown();
  }
  std::string command(const std::string& text) { return reply(text); }
  bool opened_link() const {
    for (const std::string& l : sent())
      if (l.find("android.intent.action.VIEW") != std::string::npos) return true;
    return false;
  }
  seams::Scoped<seams::Messaging> messaging_face{seams::messaging};
  seams::Scoped<seams::Router> router_face{seams::router};
};

TEST_F(MessageCommand, TheSaidMessageIsSentAndTheModelsOwnWordsAreNot) {
  gem.push(fakes::gemini_call("whatsapp_message", {{"to", "Tarun"}, {"message", "main aa raha hoon"}}));
  EXPECT_EQ(command("tarun ko bolo main aa raha hoon"), "Sent to Tarun on your phone, sir: 'main aa raha hoon'.");
  EXPECT_TRUE(opened_link());
  EXPECT_EQ(taps(), std::vector<std::string>{"970 2300"});

  fresh();
  rest_ok();
  gem.push(fakes::gemini_call("whatsapp_message", {{"to", "Tarun"}, {"message", "Hi Tarun, on my way!"}}));
  EXPECT_EQ(command("tarun ko bolo main aa raha hoon"), "What should I send to Tarun, sir?");
  EXPECT_FALSE(opened_link());
  EXPECT_TRUE(taps().empty());
}

TEST_F(MessageCommand, TheRouterSendsASpokenMessageWithoutTheModel) {
  wiring::Registry r;
  router::wire(r);
  EXPECT_EQ(command("tarun ko bolo main aa raha hoon"), "Sent to Tarun on your phone, sir: 'main aa raha hoon'.");
  EXPECT_EQ(taps(), std::vector<std::string>{"970 2300"});
  EXPECT_EQ(gem.count(), 0u);
}

}  // namespace
