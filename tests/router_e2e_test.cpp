// Typed commands of a known shape answered end to end by the router: the real routes, the real
// Agent and the router's own registration entry, with Gemini's fake standing by unasked.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/testing/temp_dir.h"
#include "core/agent/agent.h"
#include "core/agent/frame.h"
#include "core/agent/loop_neighbours.h"
#include "core/agent/router_neighbours.h"
#include "core/agent/tables/tools.h"
#include "core/agent/wiring.h"
#include "core/router/router.h"
#include "core/router/wire.h"
#include "settings/config.h"
#include "settings/paths.h"
#include "tests/fakes/fake_gemini.h"
#include "tests/testing/test_server.h"

namespace {

namespace fs = std::filesystem;
using base::testing::ScopedEnv;
using e2e::testing::json;
using e2e::testing::TestServer;

class RouterEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    e2e::testing::data_dir();
    std::error_code ec;
    fs::remove(paths::data("settings.json"), ec);
    for (const char* name : {"VANTORIX_TEST", "GEMINI_API_KEY_BACKUP", "GEMINI_API_KEYS", "GROQ_API_KEY", "GROQ_KEY"})
      env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    env_.push_back(std::make_unique<ScopedEnv>("GEMINI_API_KEY", "AIza-e2e-router-key-0000"));
    env_.push_back(std::make_unique<ScopedEnv>("GEMINI_BASE_URL", gem.base()));
    agent::NET_PROBE_FN = [] { return true; };
    agent::SLEEP_FN = [](double) {};
    agent::_set_net_verdict({true, 0.0});
    for (agent::Record* r : {&agent::_current, &agent::_pending_send, &agent::_pending_contact, &agent::_ask_dev,
                             &agent::_turn})
      r->reset();
    router::LISTS.clear();
    router::wire(registry_);
    config::_reset_for_tests(program_.path().string());
    server_ = std::make_unique<TestServer>();
  }
  void TearDown() override {
    server_.reset();
    agent::_fast_route.set(nullptr);
    agent::_note_reply.set(nullptr);
    agent::send_to.set(nullptr);
    agent::NET_PROBE_FN = nullptr;
    agent::SLEEP_FN = nullptr;
    for (const auto& n : bound_) agent::TOOLS.unbind(n);
    while (!env_.empty()) env_.pop_back();
    config::_reset_for_tests(program_.path().string());
  }
  void bind(const std::string& name, agent::ToolFn fn) {
    agent::TOOLS.bind(name, std::move(fn));
    bound_.push_back(name);
  }
  json command(const std::string& text) {
    return server_->post("/api/command", json{{"text", text}}.dump()).json();
  }

  fakes::FakeGemini gem;

 private:
  base::testing::TempDir program_;
  wiring::Registry registry_;
  std::deque<std::unique_ptr<ScopedEnv>> env_;
  std::vector<std::string> bound_;
  std::unique_ptr<TestServer> server_;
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
  EXPECT_EQ(got, std::vector<json>{json({{"site", "youtube"}})});
  EXPECT_EQ(gem.count(), 0u);
}

TEST_F(RouterEndToEnd, WhatToSendAskedRepeatedAndAnswered) {
  std::mutex mu;
  std::vector<std::string> sent;
  std::string confirmed;
  agent::send_to.set([&](const std::string& who, const std::string& message, const std::string& said) {
    std::lock_guard<std::mutex> g(mu);
    sent.push_back(who + " | " + message + " | " + said);
    confirmed = agent::_current.get_str("confirmed_name");
    return "Sent '" + message + "' to " + who + ", sir.";
  });
  EXPECT_EQ(command("Tanvi ko message bhejo")["reply"], "What should I send to Tanvi, sir?");
  EXPECT_EQ(command("Tanvi ji!")["reply"], "That is the name, sir -- WHAT should I send to Tanvi?");
  EXPECT_EQ(command("kal milte hain")["reply"], "Sent 'kal milte hain' to Tanvi, sir.");
  EXPECT_EQ(sent, std::vector<std::string>{"Tanvi | kal milte hain | "});
  EXPECT_EQ(confirmed, "Tanvi");
  EXPECT_EQ(gem.count(), 0u);
}

}  // namespace
