// The route table's loop part (checks, quick answers, loop handlers) never waits on what a
// model call or a tool holds: with the PC lock taken and every recogniser and back-end stuck,
// each route's loop part still returns at once, and nothing that blocks is reached from it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "base/testing/temp_dir.h"
#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "settings/config.h"
#include "server/server.h"
#include "tests/testing/test_server.h"

namespace {

using base::testing::ScopedEnv;
using base::testing::TempDir;
using server::App;
using server::Request;

// Holds whatever reaches it until opened; counts the arrivals from the thread under watch.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  std::atomic<std::thread::id> watched{};
  std::atomic<int> reached{0};
  void pass() {
    if (std::this_thread::get_id() == watched.load()) ++reached;
    std::unique_lock<std::mutex> g(mu);
    cv.wait(g, [this] { return open; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> g(mu);
      open = true;
    }
    cv.notify_all();
  }
};

std::string concrete(const std::string& pattern) {
  std::string out;
  bool in_param = false;
  for (char c : pattern) {
    if (c == '{') in_param = true, out += "x";
    else if (c == '}') in_param = false;
    else if (!in_param) out += c;
  }
  return out;
}

TEST(LoopRoutes, TheirLoopPartNeverWaitsOnWhatBlocks) {
  e2e::testing::data_dir();
  TempDir program;
  // A ready agent whose services are nowhere: what it asks goes to the stuck back-ends.
  ScopedEnv key("GEMINI_API_KEY", "k"), url("GEMINI_BASE_URL", "http://127.0.0.1:9");
  config::_reset_for_tests(program.path().string());
  Gate gate;
  agent::HEAR_FN = [&](const std::string&) {
    gate.pass();
    return agent::Agent::Heard{};
  };
  auto stuck = [&]() {
    agent::Backend b;
    b.label = "stuck";
    b.available = [] { return true; };
    b.model = [] { return std::string("m"); };
    b.is_quota = [](const std::exception&) { return false; };
    b.ask = [&](std::string_view, const std::vector<brains::Turn>&, const std::vector<brains::ToolSpec>&) {
      gate.pass();
      return brains::Answer{};
    };
    return b;
  };
  agent::GROQ_BACKEND_FN = [&]() -> std::optional<agent::Backend> { return stuck(); };
  agent::BACKUPS_FN = [&] { return std::vector<agent::Backend>{stuck()}; };
  ASSERT_TRUE(agent::_pc_lock.acquire(0));

  auto m = server::build({.release = false, .here = e2e::testing::source_dir(), .start_bridge = false, .trace = false});
  const std::string bodies[] = {"", "{}", R"({"text":"hello","mode":"work"})", R"({"text":"hello","mode":"chat"})",
                                R"({"text":"   "})", R"({"x":[1,2],"y":"z"})"};
  int loop_routes = 0;
  std::vector<std::string> slow;
  for (const App::Route& route : m->app.routes()) {
    if (route.type != App::Route::http || (route.options.pool && !route.options.quick)) continue;
    ++loop_routes;
    for (const std::string& body : bodies) {
      Request req;
      req.method = route.method == "*" ? "POST" : route.method;
      req.target = concrete(route.path);
      server::split_target(req);
      req.body = body;
      std::promise<void> done;
      auto finished = done.get_future();
      std::thread t([&] {
        gate.watched = std::this_thread::get_id();
        (void)m->app.run_on_loop(route, req);
        done.set_value();
      });
      // A loop part that waits on the PC lock or a stuck back-end stays here for 20 s or ever.
      if (finished.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        slow.push_back(route.path + " " + body);
        gate.release();
        agent::_pc_lock.release();
      }
      t.join();
    }
  }
  if (!gate.open) gate.release();
  if (agent::_pc_lock.locked()) agent::_pc_lock.release();
  agent::HEAR_FN = nullptr;
  agent::GROQ_BACKEND_FN = nullptr;
  agent::BACKUPS_FN = nullptr;
  config::_reset_for_tests(program.path().string());

  EXPECT_GE(loop_routes, 4);  // the table still places its quick routes on the loop
  EXPECT_TRUE(slow.empty()) << slow.front();
  EXPECT_EQ(gate.reached.load(), 0);
}

}  // namespace
