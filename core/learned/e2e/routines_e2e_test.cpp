// Taught routines end to end: a routine taught on the phone is matched by a spoken command
// through the real command route and router, replayed on the fake phone with the command's
// person and message, and counted in learned.json.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/agent/wiring.h"
#include "core/learned/learned.h"
#include "core/learned/wire.h"
#include "core/phones/wire.h"
#include "core/router/wire.h"
#include "core/skills/app_control/testing/bench.h"
#include "core/skills/app_control/wire.h"
#include "core/skills/phone_apps/wire.h"
#include "settings/paths.h"
#include "tests/testing/assistant.h"

namespace learned {
namespace {

[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);

class Routines : public app_control::testing::Bench, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    Bench::SetUp();
    agent::NOW_FN = nullptr;
    forget_book();
    SLEEP_FN = [this](double s) { waits.push_back(s); };
    start({.gemini_key = "AIza-e2e-routines-key-0000"});
    wiring::Registry r;
    phones::wire(r);
    router::wire(r);
    app_control::wire(r);
    phone_apps::wire(r);
    wire(r);
    unbind_at_stop(r.bound_tools());
    srv();
  }
  void TearDown() override {
    stop();
    SLEEP_FN = nullptr;
    forget_book();
    Bench::TearDown();
  }
  void forget_book() {
    std::error_code ec;
    std::filesystem::remove(paths::data("learned.json"), ec);
    std::filesystem::remove(paths::data("learned.json.bak"), ec);
    _use_file_for_tests(paths::data("learned.json"));
  }
  std::vector<double> waits;
};

TEST_F(Routines, ASpokenCommandReplaysTheTaughtRoutineOnThePhone) {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  dev = "phone";
  Recorder rec = record("insta message", "phone", {{"kisko", "Meera"}, {"kya", "good morning"}}, "com.instagram.android");
  rec.step("open", nullptr, "com.instagram.android", "open app")
      .step("type", nullptr, "Meera", "search")
      .step("key", nullptr, "KEYCODE_ENTER", "Enter")
      .step("type", nullptr, "good morning", "message box");
  ASSERT_EQ(rec.save(), "Learned 'insta message' (4 steps).");

  EXPECT_EQ(reply("insta pe Rahul ko message bhejo ki kal milte hain"), "Done -- insta message (4 steps).");
  std::vector<std::string> sent;
  for (std::string l : adb.lines()) sent.push_back(l.rfind("-s S1 ", 0) == 0 ? l.substr(6) : l);
  auto has = [&](const std::string& l) { return std::find(sent.begin(), sent.end(), l) != sent.end(); };
  EXPECT_TRUE(has("shell monkey -p com.instagram.android -c android.intent.category.LAUNCHER 1"));
  EXPECT_TRUE(has("shell input text 'Rahul'"));
  EXPECT_TRUE(has("shell input keyevent KEYCODE_ENTER"));
  EXPECT_TRUE(has("shell input text 'kal%smilte%shain'"));
  EXPECT_EQ(recipes()["insta message"]["runs"], 1);
  EXPECT_EQ(recipes()["insta message"]["ok"], 1);
  EXPECT_TRUE(gem.requests().empty());

  // A routine of the PC is passed over while commands go to the phone.
  record("insta pc", "pc", {{"kisko", "Meera"}}).step("key", nullptr, "enter").save();
  forget("insta message");
  EXPECT_EQ(match("insta pc Rahul ko bhejo").first, "insta pc");
  gem.push(fakes::gemini_text("Okay, sir."));
  (void)reply("insta pc Rahul ko bhejo ki hi");
  EXPECT_EQ(recipes()["insta pc"]["runs"], 0);
  dev = "pc";
  EXPECT_EQ(reply("insta pc Rahul ko bhejo"), "Done -- insta pc (1 steps).");
  EXPECT_EQ(recipes()["insta pc"]["runs"], 1);
}

}  // namespace
}  // namespace learned
