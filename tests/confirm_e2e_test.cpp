// A question whose yes acts on the world, answered end to end: the real routes, the real Agent,
// the router's and the smart home's registration entries, the devices behind their seams.
#include <gtest/gtest.h>

#include <mutex>

#include "core/agent/frame.h"
#include "core/agent/router_face.h"
#include "core/agent/smart_home_face.h"
#include "core/agent/wiring.h"
#include "core/router/router.h"
#include "core/router/wire.h"
#include "core/skills/smart_home/smarthome.h"
#include "core/skills/smart_home/wire.h"
#include "tests/fakes/fake_gemini.h"
#include "tests/testing/assistant.h"

namespace {

class ConfirmEndToEnd : public testing::Test, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    start({.gemini_key = "AIza-e2e-confirm-key-0000"});
    for (agent::Record* r : {&agent::_current, &agent::_pending_send, &agent::_pending_contact, &agent::_ask_dev,
                             &agent::_turn, &agent::_pending_call, &agent::_pending_msg, &agent::_pending_confirm})
      r->reset();
    router::LISTS.clear();
    router::wire(registry_);
    smarthome::wire(registry_);
    smarthome::set_pending({});
    smarthome::_write({});
    ASSERT_TRUE(smarthome::add("hall bulb", "wiz", "10.0.0.1").first);
    ASSERT_TRUE(smarthome::add("main door", "webhook", "http://relay/door/open", "http://relay/door/close").first);
    smarthome::UDP_FN = [this](const std::string& ip, const json& payload) {
      std::lock_guard<std::mutex> g(mu);
      acts.push_back(ip + (payload["params"]["state"].get<bool>() ? " on" : " off"));
      return json{{"method", "setPilot"}, {"result", {{"success", true}}}};
    };
    smarthome::HTTP_FN = [this](const std::string& url, const std::string&) -> std::optional<long> {
      std::lock_guard<std::mutex> g(mu);
      acts.push_back(url);
      return 200;
    };
    gem.fallback(fakes::gemini_text("It is ten o'clock, sir."));
    srv();
  }
  void TearDown() override {
    stop();
    smarthome::UDP_FN = nullptr;
    smarthome::HTTP_FN = nullptr;
    smarthome::TUYA_LIB = nullptr;
    smarthome::set_pending({});
    for (agent::Record* r : {&agent::_pending_call, &agent::_pending_msg, &agent::_pending_confirm}) r->reset();
  }
  std::vector<std::string> done() {
    std::lock_guard<std::mutex> g(mu);
    return acts;
  }

  std::mutex mu;
  std::vector<std::string> acts;
  seams::Scoped<seams::SmartHome> smart_home_face{seams::smart_home};
  seams::Scoped<seams::Router> router_face{seams::router};

 private:
  wiring::Registry registry_;
};

TEST_F(ConfirmEndToEnd, AYesOpensTheDoorOnlyInTheTurnRightAfterTheQuestion) {
  EXPECT_EQ(reply("main door kholo"), "Open the main door, sir? Say yes or no.");
  EXPECT_EQ(reply("hall bulb off karo"), "Turned off the hall bulb, sir.");
  (void)reply("what is the time");
  EXPECT_NE(reply("yes"), "Opened the main door, sir.");
  EXPECT_EQ(done(), std::vector<std::string>{"10.0.0.1 off"});

  // One other turn is enough, whatever it was.
  EXPECT_EQ(reply("main door kholo"), "Open the main door, sir? Say yes or no.");
  (void)reply("what is the time");
  EXPECT_NE(reply("haan"), "Opened the main door, sir.");
  EXPECT_EQ(done().size(), 1u);

  EXPECT_EQ(reply("main door kholo"), "Open the main door, sir? Say yes or no.");
  EXPECT_EQ(reply("yes"), "Opened the main door, sir.");
  EXPECT_EQ(done().back(), "http://relay/door/open");
}

TEST_F(ConfirmEndToEnd, APanelActionOnTheHomeEndsTheDoorQuestionAsATurnDoes) {
  struct Action {
    const char* path;
    const char* body;
  } actions[] = {
      {"/api/home/do", R"({"name":"hall bulb","action":"off"})"},
      {"/api/home/add", R"({"name":"porch bulb","type":"wiz","addr":"10.0.0.2"})"},
      {"/api/home/remove", R"({"name":"porch bulb"})"},
  };
  for (const auto& a : actions) {
    EXPECT_EQ(reply("main door kholo"), "Open the main door, sir? Say yes or no.") << a.path;
    EXPECT_EQ(srv().post(a.path, a.body).status, 200) << a.path;
    EXPECT_NE(reply("yes"), "Opened the main door, sir.") << a.path;
  }
  EXPECT_EQ(done(), std::vector<std::string>{"10.0.0.1 off"});
}

TEST_F(ConfirmEndToEnd, ALightCommandNamingTheDoorNeverOpensIt) {
  EXPECT_NE(reply("main door ki light jala do"), "Turned on the main door, sir.");
  EXPECT_EQ(done(), std::vector<std::string>{"10.0.0.1 on"});
}

TEST_F(ConfirmEndToEnd, MessageAndCallQuestionsDieWithTheNextTurn) {
  std::mutex sent_mu;
  std::vector<std::string> sent;
  bind("send_to_open_chat", [&](const json& a) {
    std::lock_guard<std::mutex> g(sent_mu);
    sent.push_back(a.value("message", ""));
    return std::string("Sent.");
  });
  auto ask_all = [] {
    double now = agent::now_seconds();
    agent::_pending_confirm.update(json{{"message", "kal aata hoon"}, {"who", "Tanvi"}, {"at", now}});
    agent::_pending_msg.update(json{{"who", "Mom"}, {"number", "+919876543210"}, {"message", "hmmm"}, {"at", now}});
    agent::_pending_call.update(json{{"number", "+919876543210"}, {"which", ""}, {"at", now}});
  };
  ask_all();
  (void)reply("what is the time");
  EXPECT_FALSE(agent::truthy(agent::_pending_confirm.get("message")));
  EXPECT_FALSE(agent::truthy(agent::_pending_msg.get("message")));
  EXPECT_FALSE(agent::truthy(agent::_pending_call.get("number")));
  (void)reply("yes");
  EXPECT_TRUE(sent.empty());

  // Asked, then answered at once: the send goes.
  agent::_pending_confirm.update(json{{"message", "kal aata hoon"}, {"who", "Tanvi"}, {"at", agent::now_seconds()}});
  EXPECT_EQ(reply("ok."), "Sent. (you confirmed this for Tanvi)");
  EXPECT_EQ(sent, std::vector<std::string>{"kal aata hoon"});
}

}  // namespace
