// Phone-mode commands end to end: the real routes, router and Agent over the fake phone bench,
// with this directory's registration in place of the stand-ins.
#include <gtest/gtest.h>

#include <fstream>

#include "core/loop/agent.h"
#include "core/agent/wiring.h"
#include "core/phones/wire.h"
#include "core/router/wire.h"
#include "core/skills/app_control/testing/bench.h"
#include "core/skills/app_control/wire.h"
#include "core/skills/phone_apps/phone_apps.h"
#include "core/skills/phone_apps/wire.h"
#include "settings/paths.h"
#include "tests/testing/assistant.h"

namespace phone_apps {
namespace {

// The test harness fixes the data folder; it must be the first to do so in this program.
using app_control::testing::Lines;

[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);

class PhoneMode : public app_control::testing::Bench, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    Bench::SetUp();
    agent::NOW_FN = nullptr;  // the model loop keeps real time
    std::error_code ec;
    std::filesystem::remove(paths::data("learned_apps.json"), ec);
    _reset_learned();
    start({.gemini_key = "AIza-e2e-phoneapps-key-0000"});
    wiring::Registry r;
    phones::wire(r);
    router::wire(r);
    app_control::wire(r);
    wire(r);
    unbind_at_stop(r.bound_tools());
    srv();
  }
  void TearDown() override {
    stop();
    std::error_code ec;
    std::filesystem::remove(paths::data("learned_apps.json"), ec);
    _reset_learned();
    Bench::TearDown();
  }
  std::string command(const std::string& text) { return reply(text); }
};

TEST_F(PhoneMode, AMissingAppIsOfferedAndTheNumberTeachesItsName) {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  apps_on("S1", {"com.whatsapp", "com.android.chrome"});
  dev = "phone";
  EXPECT_EQ(command("phone pe watsup kholo"),
            "'watsup' is not on your phone, sir. Did you mean one of these? 1) WhatsApp   -- say the number.");
  EXPECT_EQ(command("1"), "Opened WhatsApp on 1 phone(s).");
  std::ifstream f(paths::data("learned_apps.json"));
  std::string body((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(body, "{\n \"watsup\": \"WhatsApp\"\n}");
  EXPECT_EQ(command("phone pe watsup kholo"), "Opened watsup on 1 phone(s).");
  Lines sent = sent_to("S1");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "shell monkey -p com.whatsapp -c android.intent.category.LAUNCHER 1"), 2);
  EXPECT_TRUE(gem.requests().empty());
}

TEST_F(PhoneMode, ASongIsPlayedInTheMusicAppTheCommandNames) {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  apps_on("S1", {"com.spotify.music"});
  dev = "phone";
  SLEEP_FN = [](double) {};
  // The screens after the search link opened, and after the row was tapped.
  std::vector<Items> screens = {{screen::Item{"Kesariya", 300, 640, true, "TextView", "uiautomator", ""}},
                                {screen::Item{"Pause", 540, 2100, true, "ImageButton", "uiautomator", ""}}};
  ITEMS_FN = [&] {
    Items next = screens.empty() ? Items{} : screens.front();
    if (!screens.empty()) screens.erase(screens.begin());
    return next;
  };
  EXPECT_EQ(command("spotify pe kesariya laga"), "Playing on Spotify on your phone: Kesariya");
  Lines sent = sent_to("S1");
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string& l) {
                            return l.rfind("shell am start -a android.intent.action.VIEW -d ", 0) == 0 &&
                                   l.find("spotify:search:kesariya") != std::string::npos;
                          }),
            1);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "shell input tap 300 640"), sent.end());
  EXPECT_EQ(agent::_last_app.get_str("pkg"), "com.spotify.music");
  EXPECT_TRUE(gem.requests().empty());
  ITEMS_FN = nullptr;
  SLEEP_FN = nullptr;
}

TEST_F(PhoneMode, TheModelsActionAfterAQuestionIsRefused) {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  gem.push(fakes::gemini_call("phone_open_app", {{"app", "youtube"}}));
  EXPECT_EQ(command("what is the best time to post on youtube"),
            "That was a question, sir -- I did nothing. Ask me to do it if you want it done.");
  Lines sent = sent_to("S1");
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.find("monkey") != std::string::npos; }),
            0);
}

TEST_F(PhoneMode, ThePcStaysUntouchedInPhoneMode) {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  dev = "phone";
  gem.push(fakes::gemini_call("pc_type", {{"text", "hello"}}));
  EXPECT_EQ(command("hello likh do"),
            "Phone mode is on, sir -- that is a PC action, so I did not touch the PC. Say 'pc mode on' for it.");
}

}  // namespace
}  // namespace phone_apps
