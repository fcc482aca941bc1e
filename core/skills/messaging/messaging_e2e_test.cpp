// A typed message command answered end to end in phone mode: the real routes and Agent, the
// model's tool call, the phone's contact list, the click-to-chat link and the Send press on a
// fake phone whose screen follows the link and the tap.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "base/testing/temp_dir.h"
#include "core/agent/agent.h"
#include "core/agent/neighbours.h"
#include "core/agent/router_neighbours.h"
#include "core/agent/calling_neighbours.h"
#include "core/agent/tables/tools.h"
#include "core/agent/wiring.h"
#include "core/skills/messaging/testing/phone_chat.h"
#include "core/router/wire.h"
#include "core/skills/messaging/wire.h"
#include "settings/config.h"
#include "tests/fakes/fake_gemini.h"
#include "tests/testing/test_server.h"

namespace {

using base::testing::ScopedEnv;
using e2e::testing::TestServer;
using json = nlohmann::ordered_json;

struct DataFolder : ::testing::Environment {
  void SetUp() override { e2e::testing::data_dir(); }
};
[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new DataFolder);

class MessageCommand : public messaging::testing::PhoneChat {
 protected:
  void SetUp() override {
    PhoneChat::SetUp();
    agent::NOW_FN = nullptr;  // the model loop keeps real time
    for (const char* name : {"GROQ_API_KEY", "GROQ_KEY", "AZURE_ENDPOINT", "AZURE_KEY", "BEDROCK_TOKEN",
                             "AWS_BEARER_TOKEN_BEDROCK", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
                             "GEMINI_API_KEY_BACKUP", "GEMINI_API_KEYS"})
      env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    env_.push_back(std::make_unique<ScopedEnv>("GEMINI_API_KEY", "AIza-e2e-messaging-key-00"));
    env_.push_back(std::make_unique<ScopedEnv>("GEMINI_BASE_URL", gem.base()));
    agent::NET_PROBE_FN = [] { return true; };
    agent::SLEEP_FN = [](double) {};
    agent::_set_net_verdict({true, 0.0});
    agent::set_target_dev([] { return std::string("phone"); });
    wiring::Registry r;
    messaging::wire(r);
    bound_ = r.bound_tools();
    config::_reset_for_tests(program_.path().string());

    contact_rows("S1", {{"Tarun", "+91 98123 45678"}, {"Tanvi", "+91 98123 00000"}});
    leads_to({"-s", "S1", "shell", "am", "start", "-a", "android.intent.action.VIEW", "**"}, "chat");
    leads_to(messaging::testing::SEND_TAP, "sent");
    screen("wa_chat_tarun_sent.xml", "sent");
    screen("wa_chat_tarun.xml", "chat");
    rest_ok();
    server_ = std::make_unique<TestServer>();
  }
  void TearDown() override {
    server_.reset();
    for (const auto& n : bound_) agent::TOOLS.unbind(n);
    agent::_phone_press_send.set(nullptr);
    agent::send_to.set(nullptr);
    agent::_front_messenger.set(nullptr);
    agent::_fast_route.set(nullptr);
    agent::_note_reply.set(nullptr);
    agent::set_target_dev(nullptr);
    agent::NET_PROBE_FN = nullptr;
    agent::SLEEP_FN = nullptr;
    while (!env_.empty()) env_.pop_back();
    config::_reset_for_tests(program_.path().string());
    PhoneChat::TearDown();
  }
  std::string command(const std::string& text) {
    return server_->post("/api/command", json{{"text", text}}.dump()).json()["reply"].get<std::string>();
  }
  bool opened_link() const {
    for (const std::string& l : sent())
      if (l.find("android.intent.action.VIEW") != std::string::npos) return true;
    return false;
  }

  fakes::FakeGemini gem;

 private:
  base::testing::TempDir program_;
  std::deque<std::unique_ptr<ScopedEnv>> env_;
  std::vector<std::string> bound_;
  std::unique_ptr<TestServer> server_;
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
