// The call record: start, the snapshot with its countdown, the one announcement, the settings.
#include <gtest/gtest.h>

#include <thread>

#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "core/calls/testing/call_fixture.h"
#include "platform/dirs.h"

namespace {

[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

using namespace ai_call;

class Record : public ai_call::testing::CallTest {};

TEST_F(Record, BeforeAnyCallTheSnapshotIsIdle) {
  EXPECT_EQ(public_().dump(),
            R"({"active":false,"id":"","who":"","status":"idle","seconds_left":120,"message":"","turns":0})");
  EXPECT_FALSE(take_announce());
  EXPECT_FALSE(active());
}

TEST_F(Record, StartTrimsAndCutsAndReplacesAnyEarlierCall) {
  std::string first = start("  Meera ", "pooch kal aa rahe ho kya", "S1");
  EXPECT_TRUE(re::fullmatch("[0-9a-f]{8}", first));
  EXPECT_EQ(public_().dump(), R"({"active":true,"id":")" + first +
                                  R"(","who":"Meera","status":"ringing","seconds_left":120,"message":"","turns":0})");
  json st = STATE();
  EXPECT_EQ(st["goal"], "pooch kal aa rahe ho kya");
  EXPECT_EQ(st["serial"], "S1");
  EXPECT_EQ(st["started"], clock);
  EXPECT_EQ(st["lang"], "hindi");

  _edit([](ai_call::Record& r) {
    r.turns.push_back({"them", "haan"});
    r.speaker = true;
  });
  std::string second = start(std::string(50, 'x'), std::string(400, 'g'));
  ai_call::Record r = _copy();
  EXPECT_NE(second, first);
  EXPECT_EQ(r.who, std::string(40, 'x'));
  EXPECT_EQ(r.goal, std::string(300, 'g'));
  EXPECT_EQ(r.serial, std::nullopt);
  EXPECT_TRUE(r.turns.empty());
  EXPECT_FALSE(r.speaker);
  EXPECT_EQ(r.status, "ringing");
}

TEST_F(Record, TheCountdownRunsOnlyWhileLive) {
  start("Meera", "x");
  clock += 500;
  EXPECT_EQ(public_()["seconds_left"], 120) << "ringing";
  const std::pair<double, int> cases[] = {{0.3, 119}, {30.4, 89}, {119.6, 0}, {125.0, 0}};
  for (auto [after, left] : cases) {
    _edit([this, after](ai_call::Record& r) {
      r.status = "live";
      r.answered_at = clock - after;
    });
    EXPECT_EQ(public_()["seconds_left"], left) << after;
  }
  _edit([](ai_call::Record& r) {
    r.status = "ended";
    r.active = false;
  });
  EXPECT_EQ(public_()["seconds_left"], 120) << "after the end";
}

TEST_F(Record, EachStartIsAnnouncedOnce) {
  start("A", "x");
  EXPECT_TRUE(take_announce());
  EXPECT_FALSE(take_announce());
  start("B", "y");
  EXPECT_TRUE(take_announce());
  EXPECT_FALSE(take_announce());
}

TEST_F(Record, TheCallLanguageAndFolderSettings) {
  const std::pair<const char*, const char*> langs[] = {{"English", "english"}, {"", "hindi"}, {"HINGLISH", "hinglish"}};
  for (auto [set, want] : langs) {
    settings.set("call_language", set);
    start("A", "x");
    EXPECT_EQ(STATE()["lang"], want) << set;
  }
  EXPECT_EQ(calls_dir(), folder.path().string());
  settings.set("calls_dir", "");
  EXPECT_EQ(calls_dir(), (platform::home_dir() / "VANTORIX Calls").string());
  std::string later = (folder.path() / "later").string();
  settings.set("calls_dir", later);
  EXPECT_EQ(calls_dir(), later);
  EXPECT_FALSE(std::filesystem::exists(later));  // named here, made when a file is written
}

TEST_F(Record, TestModeStartsNoWatchUnlessAScreenIsScripted) {
  int watches = 0;
  THREAD_FN = [&watches](std::function<void()>) { ++watches; };
  start("A", "x");
  EXPECT_EQ(watches, 0);

  // With a scripted screen the watch runs: here on a thread the test joins.
  std::thread watch;
  THREAD_FN = [&watch](std::function<void()> job) { watch = std::thread(std::move(job)); };
  SCREEN_FN = [](const std::optional<std::string>& serial) {
    EXPECT_EQ(serial, "S9");
    return std::vector<screen::Item>{{"Phone", 10, 10}, {"Camera", 20, 20}};
  };
  std::string id = start("Meera", "x", "S9");
  ASSERT_TRUE(watch.joinable());
  watch.join();
  // Nothing on the screen was ever a call: it rang out, answered or not nobody knows.
  EXPECT_EQ(STATE()["status"], "unknown");
  EXPECT_EQ(STATE()["id"], id);
}

}  // namespace
