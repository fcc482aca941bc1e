#include "base/trace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"

namespace {

namespace fs = std::filesystem;
using base::testing::ScopedEnv;
using base::testing::TempDir;

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Trace, WritesTimedIndentedLinesToTheOpenLogOutsideTestModeOnly) {
  TempDir dir;
  const fs::path log = dir / "trace.log";
  ScopedEnv test_mode("VANTORIX_TEST", "1");
  trace::open(log);
  trace::t("held back");
  {
    ScopedEnv traced("VANTORIX_TEST", std::nullopt);
    trace::t("### COMMAND");
    trace::Scope nested;
    trace::t("inner");
  }
  // An older run's readable log is made the user's alone again.
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  trace::open(log);
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const std::string text = read(log);
  EXPECT_EQ(text.find("held back"), std::string::npos);
  // "HH:MM:SS ### COMMAND" then "HH:MM:SS   inner"
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text[2], ':');
  EXPECT_NE(text.find(" ### COMMAND\n"), std::string::npos);
  auto inner = text.find("   inner\n");
  ASSERT_NE(inner, std::string::npos);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[inner - 1])));
}

// Lines given together read as the same lines given one by one, indent and blank line too.
TEST(Trace, LinesGivenTogetherAreTheLinesGivenOneByOne) {
  TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  auto logged = [&](const char* name, auto write) {
    trace::testing::fresh(dir / name);
    trace::Scope nested;
    write();
    return trace::testing::lines();
  };
  auto apart = logged("apart.log", [] {
    trace::t("");
    trace::t("### COMMAND (work): 'x'");
  });
  auto together = logged("together.log", [] { trace::t({"", "### COMMAND (work): 'x'"}); });
  EXPECT_EQ(together, apart);
  EXPECT_EQ(together, (std::vector<std::string>{"  ", "  ### COMMAND (work): 'x'"}));
}

// The log stays open: a line written after the file was renamed lands in the same file.
TEST(Trace, KeepsTheLogOpenBetweenLines) {
  TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  trace::testing::fresh(dir / "trace.log");
  trace::t("one");
  fs::rename(dir / "trace.log", dir / "moved.log");
  trace::t("two");
  EXPECT_FALSE(fs::exists(dir / "trace.log"));
  const std::string moved = read(dir / "moved.log");
  EXPECT_NE(moved.find(" one\n"), std::string::npos);
  EXPECT_NE(moved.find(" two\n"), std::string::npos);
}

// A log that cannot be written: the line itself goes to the console.
TEST(Trace, ALineTheLogCannotTakeIsPrinted) {
  TempDir dir;
  fs::create_directories(dir / "trace.log");
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  trace::open(dir / "trace.log");
  EXPECT_TRUE(trace::on());
  ::testing::internal::CaptureStdout();
  trace::t("x");
  std::string shown = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(shown.size(), std::string("[trace] HH:MM:SS x\n").size()) << shown;
  EXPECT_EQ(shown.substr(0, 8), "[trace] ");
  EXPECT_EQ(shown[10], ':');
  EXPECT_EQ(shown.substr(16), " x\n");
}

TEST(TraceShort, CutsAfterTheLimitAndBlanksLineFeeds) {
  EXPECT_EQ(trace::_short(std::string(110, 'a')), std::string(110, 'a'));
  EXPECT_EQ(trace::_short(std::string(111, 'a')), std::string(110, 'a') + "...");
  EXPECT_EQ(trace::_short("a\nb\r\nc"), "a b\r c");
  EXPECT_EQ(trace::_short("ééé", 2), "éé...");
}

}  // namespace
