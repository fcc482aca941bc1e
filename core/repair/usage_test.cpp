// Contact usage counts and the live vocabulary.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/json_io.h"
#include "base/testing/temp_dir.h"
#include "core/repair/repair.h"
#include "core/repair/testing/env.h"

namespace repair {
namespace {

using base::testing::ScopedEnv;
namespace fs = std::filesystem;

class Usage : public testing::RepairTest {
 protected:
  fs::path file() const { return paths::memory("contact_usage.json"); }
  std::string bytes(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void put(const std::string& s) {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << s;
  }
  ScopedEnv not_test_{"VANTORIX_TEST", std::nullopt};
};

TEST_F(Usage, RecordingWritesTheWholeMapInItsOwnForm) {
  _contact_used("  Papa  ");
  _contact_used("Papa");
  EXPECT_EQ(bytes(file()), "{\n \"Papa\": 2\n}");
  _contact_used("9876543210");   // a number, not a name
  _contact_used("");
  _contact_used("Room 123456");  // six digits still count
  _contact_used("मम्मी");
  EXPECT_EQ(bytes(file()), "{\n \"Papa\": 2,\n \"Room 123456\": 1,\n \"मम्मी\": 1\n}");
  EXPECT_EQ(_usage_load(), json_io::parse(bytes(file())));
  EXPECT_FALSE(fs::exists(fs::path(file()) += ".tmp"));
}

TEST_F(Usage, NothingIsRecordedWhileTheTestVariableIsSet) {
  ScopedEnv test("VANTORIX_TEST", "0");
  _contact_used("Papa");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Usage, AnUnreadableFileIsKeptAsideBeforeItIsReplaced) {
  put("{\"Papa\": 7");  // cut short
  EXPECT_EQ(_usage_load(), json::object());
  _contact_used("Ravi");
  EXPECT_EQ(bytes(fs::path(file()) += ".bad"), "{\"Papa\": 7");
  EXPECT_EQ(bytes(file()), "{\n \"Ravi\": 1\n}");
}

TEST_F(Usage, AnOddCountFailsOnlyItsOwnName) {
  put("{\"A\": \"many\", \"B\": 1.9}");
  ::testing::internal::CaptureStdout();
  _contact_used("A");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("[contact usage nahi likha] ", 0), 0u) << out;
  EXPECT_EQ(bytes(file()), "{\"A\": \"many\", \"B\": 1.9}");
  _contact_used("B");  // a fraction is cut to its whole part first
  EXPECT_EQ(bytes(file()), "{\n \"A\": \"many\",\n \"B\": 2\n}");
}

TEST_F(Usage, RecordingsAtOnceLoseNoCount) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 15; ++i) _contact_used(t % 2 ? "Papa" : "Ravi");
    });
  for (auto& th : threads) th.join();
  json got = _usage_load();
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(got.value("Ravi", 0), 45);
  EXPECT_EQ(got.value("Papa", 0), 45);
}

// A writer killed at any moment leaves the file whole: the new map or the one before.
TEST_F(Usage, AWriterKilledAtRandomLeavesAWholeFile) {
  std::mt19937 rng(20261219);
  _contact_used("Seed");
  for (int round = 0; round < 12; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      _contact_used("Writer " + std::to_string(round));
      (void)!::write(ready[1], "r", 1);
      for (;;) _contact_used("Writer " + std::to_string(round));
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);  // the child has written once
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));  // the moment of the kill
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::optional<json> back = json_io::read(file());
    ASSERT_TRUE(back && back->is_object()) << "round " << round << ": " << bytes(file());
    EXPECT_TRUE(back->contains("Seed"));
    EXPECT_TRUE(back->contains("Writer " + std::to_string(round)));
  }
}

class LiveVocab : public testing::RepairTest {
 protected:
  void usage(const std::string& s) {
    fs::create_directories(paths::MEMORY_DIR());
    std::ofstream(paths::memory("contact_usage.json"), std::ios::binary) << s;
  }
};

TEST_F(LiveVocab, UsedContactsFirstThenFamilyThenApps) {
  target = "phone";
  usage(R"({"Bo": 5, "Al": 3, "Cy": 3, "Di": 5, "Gone": 9})");
  phone = {{"Al", "+1"}, {"Bo", "+2"}, {"Cy", "+3"}, {"Di", "+4"}, {"Mummy Ji", "+5"}, {"Spotify", "+6"}};
  packages = {"com.spotify.music", "in.swiggy.android", "com.android.camera"};
  EXPECT_EQ(_live_vocab(), (Words{"Bo", "Di", "Al", "Cy", "Mummy Ji", "Spotify", "Swiggy", "Camera"}));
}

TEST_F(LiveVocab, NamesAreCleanedAndTheFirstContactOfAKeyWins) {
  target = "phone";
  std::string thirty(30, 'x'), thirty_one(31, 'y');
  usage(R"({"office desk": 4, "J": 3, ")" + thirty + R"(": 2, ")" + thirty_one + R"(": 2, "Jo": 1, "माँ": 1})");
  phone = {{"Office Desk.", "+1"}, {"office desk", "+2"}, {"J", "+3"}, {thirty, "+4"},
           {thirty_one, "+5"}, {"Jo", "+6"}, {"माँ", "+7"}};
  EXPECT_EQ(_live_vocab(), (Words{"Office Desk", thirty, "Jo"}));
}

TEST_F(LiveVocab, OnlyTheTop25UsedNamesAreConsidered) {
  target = "phone";
  json u = json::object();
  for (int i = 0; i < 26; ++i) u["Name" + std::string(1, static_cast<char>('a' + i))] = 100 - i;
  usage(u.dump());
  phone = {{"Namez", "+1"}, {"Namey", "+2"}};  // 26th and 25th
  EXPECT_EQ(_live_vocab(), (Words{"Namey"}));
}

TEST_F(LiveVocab, TheCacheServesSixtySecondsAndOnlyAPhone) {
  target = "phone";
  phone = {{"Ravi", "+1"}};
  usage(R"({"Ravi": 1})");
  EXPECT_EQ(_live_vocab(), (Words{"Ravi"}));
  usage(R"({"Other": 1})");
  phone = {{"Other", "+2"}};
  target = "pc";
  EXPECT_EQ(_live_vocab(), Words{});
  target = "phone";
  clock += 59.0;
  EXPECT_EQ(_live_vocab(), (Words{"Ravi"}));  // still the cached list
  clock += 1.0;
  EXPECT_EQ(_live_vocab(), (Words{"Other"}));
}

TEST_F(LiveVocab, AnEmptyListIsNeverServedFromTheCache) {
  target = "phone";
  EXPECT_EQ(_live_vocab(), Words{});
  phone = {{"Ravi", "+1"}};
  usage(R"({"Ravi": 1})");
  EXPECT_EQ(_live_vocab(), (Words{"Ravi"}));
}

TEST_F(LiveVocab, AFailingHalfIsLeftOut) {
  target = "phone";
  usage(R"({"Ravi": "lots"})");
  phone = {{"Ravi", "+1"}, {"Papa", "+2"}};
  packages = {"com.android.settings"};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(_live_vocab(), (Words{"Settings"}));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("[live vocab nahi bana] ", 0), 0u) << out;
}

}  // namespace
}  // namespace repair
