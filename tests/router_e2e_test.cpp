// Typed commands of a known shape answered end to end by the router: the real routes, the real
// Agent and the router's own registration entry, with Gemini's fake standing by unasked.
#include <gtest/gtest.h>

#include <mutex>

#include "core/agent/frame.h"
#include "core/agent/messaging_face.h"
#include "core/agent/router_face.h"
#include "core/agent/wiring.h"
#include "core/router/router.h"
#include "core/router/wire.h"
#include "tests/testing/assistant.h"

namespace {

class RouterEndToEnd : public testing::Test, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    start({.gemini_key = "AIza-e2e-router-key-0000", .test_mode = false});
    for (agent::Record* r : {&agent::_current, &agent::_pending_send, &agent::_pending_contact, &agent::_ask_dev,
                             &agent::_turn})
      r->reset();
    router::LISTS.clear();
    router::wire(registry_);
    srv();
  }
  void TearDown() override {
    stop();
  }

  seams::Scoped<seams::Messaging> messaging_face{seams::messaging};
  seams::Scoped<seams::Router> router_face{seams::router};

 private:
  wiring::Registry registry_;
};

TEST_F(RouterEndToEnd, AKnownCommandRunsItsSkillWithoutTheModel) {
  std::mutex mu;
  std::vector<json> got;
  bind("open_website", [&](const json& args) {
    std::lock_guard<std::mutex> g(mu);
    got.push_back(args);
    return std::string("Opening YouTube, sir.");
  });
  json r = command("Vantorix, youtube kholo");
  EXPECT_EQ(r["reply"], "Opening YouTube, sir.");
  // The word youtube in the command comes back as the one argument, site, and the single entry
  // shows that the skill ran once.
  EXPECT_EQ(got, std::vector<json>{json({{"site", "youtube"}})});
  EXPECT_EQ(gem.count(), 0u);
}

TEST_F(RouterEndToEnd, WhatToSendAskedRepeatedAndAnswered) {
  std::mutex mu;
  std::vector<std::string> sent;
  std::string confirmed;
  messaging_face->send_to = [&](const std::string& who, const std::string& message, const std::string& said) {
    std::lock_guard<std::mutex> g(mu);
    sent.push_back(who + " | " + message + " | " + said);
    // Read inside the send, while the turn is still running, so the test sees the name as it stood
    // when the message was handed over.
    confirmed = agent::_current.get_str("confirmed_name");
    return "Sent '" + message + "' to " + who + ", sir.";
  };
  EXPECT_EQ(command("Tanvi ko message bhejo")["reply"], "What should I send to Tanvi, sir?");
  // Repeating the name, even with "ji" added, does not count as the message: the question is put
  // again and stays open for the next turn.
  EXPECT_EQ(command("Tanvi ji!")["reply"], "That is the name, sir -- WHAT should I send to Tanvi?");
  EXPECT_EQ(command("kal milte hain")["reply"], "Sent 'kal milte hain' to Tanvi, sir.");
  // One entry: the repeated name was not sent as a message.
  EXPECT_EQ(sent, std::vector<std::string>{"Tanvi | kal milte hain | "});
  EXPECT_EQ(confirmed, "Tanvi");
  EXPECT_EQ(gem.count(), 0u);
}

}  // namespace
