// A typed command answered end to end: the real routes and Agent, the model's tool call run on
// the fake phone bench and the fake desktop.
#include <gtest/gtest.h>

#include "core/loop/agent.h"
#include "core/agent/wiring.h"
#include "core/phones/wire.h"
#include "core/skills/app_control/testing/bench.h"
#include "core/skills/app_control/wire.h"
#include "tests/testing/assistant.h"

namespace app_control {
namespace {

// The test harness fixes the data folder; it must be the first to do so in this program.
[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);

class Command : public testing::Bench, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    Bench::SetUp();
    agent::NOW_FN = nullptr;  // the model loop keeps real time
    start({.gemini_key = "AIza-e2e-appctl-key-0000"});
    wiring::Registry r;
    phones::wire(r);
    wire(r);
    unbind_at_stop(r.bound_tools());
    install_neighbours();
    watchers_face->ad_watch_start = [this](const std::string& where, const json& serial) {
      watched.push_back(where + " " + serial.dump());
      return std::string("Watching -- ads will be skipped automatically.");
    };
    srv();
  }
  void TearDown() override {
    stop();
    Bench::TearDown();
  }
  std::string command(const std::string& text) { return reply(text); }

  std::vector<std::string> watched;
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

// Without a display no browser can show the page: the reply says so instead of "Opened".
TEST_F(Command, ASiteThatCouldNotOpenIsSaidSo) {
  touch(home->path() / "chrome");
  desk->display_present = false;
  gem.push(fakes::gemini_call("open_website", {{"site", "youtube"}}));
  EXPECT_EQ(command("youtube kholo"), "I could not open youtube, sir -- no browser window could be started on this PC.");
  EXPECT_TRUE(progs->started().empty());
  gem.push(fakes::gemini_call("pc_search_web", {{"query", "red shoes"}}));
  EXPECT_EQ(command("red shoes dikhao"),
            "I could not search for red shoes, sir -- no browser window could be started on this PC.");
}

}  // namespace
}  // namespace app_control
