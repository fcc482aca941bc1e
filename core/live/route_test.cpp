// The live socket end to end: the page is a WebSocket client with the session cookie, the
// application serves /ws/live, the fake live service answers.
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "base/ws_client.h"
#include "core/loop/agent.h"
#include "settings/config.h"
#include "tests/fakes/fake_live.h"
#include "tests/testing/test_server.h"

namespace {

using namespace std::chrono_literals;
using fakes::FakeLive;
using fakes::LiveScript;
using fakes::LiveStep;

// The page's socket to /ws/live, with the session cookie.
ws::Client open_page(e2e::testing::TestServer& srv, std::chrono::seconds wait) {
  ws::ClientOptions o;
  o.headers = {{"Cookie", srv.cookie()}};
  o.read_timeout = wait;
  return ws::Client::connect("ws://127.0.0.1:" + std::to_string(srv.port()) + "/ws/live", o);
}

TEST(LiveRoute, APageWithTheCookieTalksToTheModelAndTheTurnEntersTheWorkHistory) {
  FakeLive fake;
  base::testing::ScopedEnv key{"GEMINI_API_KEY", "AIzaRouteTestKey0123456789abcdefghijklm"};
  base::testing::ScopedEnv url{"GEMINI_LIVE_URL", fake.url()};
  config::_reset_for_tests();
  LiveScript s;
  s.steps = {LiveStep::wait("realtimeInput"), LiveStep::message(FakeLive::heard("time kya hai")),
             LiveStep::message(FakeLive::audio("PCM!")), LiveStep::message(FakeLive::said("Noon, Sir.")),
             LiveStep::message(FakeLive::turn_complete())};
  fake.push(s);
  {
    e2e::testing::TestServer srv;
    auto page = open_page(srv, 10s);
    page.send_text(R"({"type":"start","intro":false})");
    auto ready = page.read();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->data, R"({"type":"ready","model":"gemini-3.8-live","voice":"Kore"})");
    page.send_binary("mic!");
    std::vector<std::string> got;
    for (;;) {
      auto m = page.read();
      ASSERT_TRUE(m);
      got.push_back(m->type == ws::Message::binary ? "<" + m->data + ">" : json::parse(m->data).value("type", ""));
      if (got.back() == "turn_end") break;
    }
    EXPECT_EQ(got, (std::vector<std::string>{"heard", "<PCM!>", "said", "turn_end"}));
    auto work = srv.ctx().agent->work();
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work[0], std::make_pair(std::string("time kya hai"), std::string("Noon, Sir.")));
    page.send_text(R"({"type":"stop"})");
    EXPECT_FALSE(page.read());
  }
  config::_reset_for_tests();
}

// JSON nested far deeper than any message of ours, from the page or from the live service, is
// ignored like any unreadable message: the session goes on.
TEST(LiveRoute, DeeplyNestedMessagesFromEitherSideAreIgnored) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  FakeLive fake;
  base::testing::ScopedEnv key{"GEMINI_API_KEY", "AIzaRouteTestKey0123456789abcdefghijklm"};
  base::testing::ScopedEnv url{"GEMINI_LIVE_URL", fake.url()};
  config::_reset_for_tests();
  LiveScript s;
  s.steps = {LiveStep::wait("realtimeInput"), LiveStep{LiveStep::send, "{\"serverContent\": " + deep + "}", 1000, "", {}},
             LiveStep::message(FakeLive::said("Noon, Sir.")), LiveStep::message(FakeLive::turn_complete())};
  fake.push(s);
  {
    e2e::testing::TestServer srv;
    auto page = open_page(srv, 20s);
    page.send_text("{\"intro\": " + deep + "}");
    auto ready = page.read();
    ASSERT_TRUE(ready);
    EXPECT_EQ(json::parse(ready->data).value("type", ""), "ready");
    page.send_text("{\"type\": " + deep + "}");
    page.send_binary("mic!");
    std::vector<std::string> got;
    for (;;) {
      auto m = page.read();
      ASSERT_TRUE(m);
      got.push_back(json::parse(m->data).value("type", ""));
      if (got.back() == "turn_end") break;
    }
    EXPECT_EQ(got, (std::vector<std::string>{"said", "turn_end"}));
    page.send_text(R"({"type":"stop"})");
    EXPECT_FALSE(page.read());
  }
  config::_reset_for_tests();
}

}  // namespace
