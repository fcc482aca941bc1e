// A typed command answered end to end: the real routes and Agent, the model's tool call run on
// the fake phone bench and the fake desktop.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "base/testing/temp_dir.h"
#include "core/agent/agent.h"
#include "core/agent/tables/tools.h"
#include "core/agent/wiring.h"
#include "core/phones/wire.h"
#include "core/skills/app_control/testing/bench.h"
#include "core/skills/app_control/wire.h"
#include "settings/config.h"
#include "tests/fakes/fake_gemini.h"
#include "tests/testing/test_server.h"

namespace app_control {
namespace {

using base::testing::ScopedEnv;
using e2e::testing::TestServer;

// The test harness fixes the data folder; it must be the first to do so in this program.
struct DataFolder : ::testing::Environment {
  void SetUp() override { e2e::testing::data_dir(); }
};
[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new DataFolder);

class Command : public testing::Bench {
 protected:
  void SetUp() override {
    Bench::SetUp();
    agent::NOW_FN = nullptr;  // the model loop keeps real time
    for (const char* name : {"GROQ_API_KEY", "GROQ_KEY", "AZURE_ENDPOINT", "AZURE_KEY", "BEDROCK_TOKEN",
                             "AWS_BEARER_TOKEN_BEDROCK", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
                             "GEMINI_API_KEY_BACKUP", "GEMINI_API_KEYS"})
      env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    env_.push_back(std::make_unique<ScopedEnv>("GEMINI_API_KEY", "AIza-e2e-appctl-key-0000"));
    env_.push_back(std::make_unique<ScopedEnv>("GEMINI_BASE_URL", gem.base()));
    agent::NET_PROBE_FN = [] { return true; };
    agent::SLEEP_FN = [](double) {};
    agent::_set_net_verdict({true, 0.0});
    wiring::Registry r;
    phones::wire(r);
    wire(r);
    bound_ = r.bound_tools();
    testing::install_least();
    agent::ad_watch::start.set([this](const std::string& where, const json& serial) {
      watched.push_back(where + " " + serial.dump());
      return std::string("Watching -- ads will be skipped automatically.");
    });
    config::_reset_for_tests(program_.path().string());
    server_ = std::make_unique<TestServer>();
  }
  void TearDown() override {
    server_.reset();
    for (const auto& n : bound_) agent::TOOLS.unbind(n);
    agent::NET_PROBE_FN = nullptr;
    agent::SLEEP_FN = nullptr;
    while (!env_.empty()) env_.pop_back();
    config::_reset_for_tests(program_.path().string());
    Bench::TearDown();
  }
  std::string command(const std::string& text) {
    return server_->post("/api/command", json{{"text", text}}.dump()).json()["reply"].get<std::string>();
  }

  fakes::FakeGemini gem;
  std::vector<std::string> watched;

 private:
  base::testing::TempDir program_;
  std::deque<std::unique_ptr<ScopedEnv>> env_;
  std::vector<std::string> bound_;
  std::unique_ptr<TestServer> server_;
};

TEST_F(Command, ThePhoneOpensTheAppTheModelNamed) {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  gem.push(fakes::gemini_call("phone_open_app", {{"app", "youtube"}}));
  EXPECT_EQ(command("phone pe youtube kholo"), "Opened youtube on 1 phone(s).");
  auto lines = adb.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "-s S1 shell monkey -p com.google.android.youtube -c android.intent.category.LAUNCHER 1"),
            lines.end());
  EXPECT_EQ(agent::_last_app.get_str("where"), "phone");
  EXPECT_EQ(watched, std::vector<std::string>{"phone \"S1\""});
}

TEST_F(Command, ThePhoneScrolls) {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  adb.on({"-s", "S1", "shell", "wm", "size"}, {"Physical size: 1080x2400\n"});
  gem.push(fakes::gemini_call("phone_scroll", json::object()));
  EXPECT_EQ(command("neeche karo"), "Scrolled down on your phone.");
  EXPECT_EQ(sent_to("S1").back(), "shell input swipe 540 1680 540 768 320");
  gem.push(fakes::gemini_call("phone_scroll", {{"direction", "up"}, {"which", "S7"}}));
  adb.on({"-s", "S7", "**"}, {"", "error: device 'S7' not found", 1});
  EXPECT_EQ(command("S7 pe upar karo"),
            "I could not scroll on your phone, sir -- the phone is not reachable over ADB right now -- please reconnect "
            "it.");
}

TEST_F(Command, AWebSearchOpensInChromeOnThePc) {
  touch(home->path() / "chrome");
  gem.push(fakes::gemini_call("open_website", {{"site", "new shoes"}}));
  EXPECT_EQ(command("new shoes dikhao"), "Opened in Chrome: https://www.google.com/search?q=new+shoes");
  ASSERT_EQ(progs->started().size(), 1u);
  EXPECT_EQ(progs->started()[0].back(), "https://www.google.com/search?q=new+shoes");
}

}  // namespace
}  // namespace app_control
