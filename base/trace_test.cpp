/*
 * Drives the trace log through real files in temporary directories and compares what was written
 * with the expected text. The first tests cover the log itself: test mode, permissions, grouped
 * lines, a renamed file and an unwritable path. The later ones cover traced calls and the
 * shortening of text. Most of them pass std::nullopt for VANTORIX_TEST, since on() refuses to
 * write while that variable holds a value.
 */
#include "base/trace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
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
  // The log is already open here, so only the variable set above can keep this line out.
  trace::t("held back");
  {
    ScopedEnv traced("VANTORIX_TEST", std::nullopt);
    trace::t("### COMMAND");
    trace::Scope nested;
    trace::t("inner");
  }
  // An older run's readable log is made the user's alone again.
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // Opening the same path again appends, so the lines written earlier are still there to be read
  // below.
  trace::open(log);
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const std::string text = read(log);
  EXPECT_EQ(text.find("held back"), std::string::npos);
  // "HH:MM:SS ### COMMAND" then "HH:MM:SS   inner"
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text[2], ':');
  EXPECT_NE(text.find(" ### COMMAND\n"), std::string::npos);
  // Three blanks: one after the stamp and two for the single Scope level.
  auto inner = text.find("   inner\n");
  ASSERT_NE(inner, std::string::npos);
  // The character before the blanks is the last digit of the seconds, so nothing stands between
  // stamp and indent.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[inner - 1])));
}

// Lines given together read as the same lines given one by one, indent and blank line too.
TEST(Trace, LinesGivenTogetherAreTheLinesGivenOneByOne) {
  TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  // Each variant writes to its own file from inside one Scope, so both results carry the same
  // two-blank indent and can be compared directly.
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
  // The empty text still yields a line holding just the indent.
  EXPECT_EQ(together, (std::vector<std::string>{"  ", "  ### COMMAND (work): 'x'"}));
}

// The log stays open: a line written after the file was renamed lands in the same file.
TEST(Trace, KeepsTheLogOpenBetweenLines) {
  TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  trace::testing::fresh(dir / "trace.log");
  trace::t("one");
  // A rename leaves the open descriptor on the same file. Had t() opened the path for each line,
  // "two" would have created trace.log anew.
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
  // A directory at the log's path makes opening it for writing fail whatever rights the user has,
  // which a permission bit would not do for root.
  fs::create_directories(dir / "trace.log");
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  trace::open(dir / "trace.log");
  EXPECT_TRUE(trace::on());
  ::testing::internal::CaptureStdout();
  trace::t("x");
  std::string shown = ::testing::internal::GetCapturedStdout();
  // The time varies, so the length is compared first. "[trace] " fills positions 0 to 7 and the
  // stamp 8 to 15, which puts its first colon at 10 and the text's blank at 16.
  ASSERT_EQ(shown.size(), std::string("[trace] HH:MM:SS x\n").size()) << shown;
  EXPECT_EQ(shown.substr(0, 8), "[trace] ");
  EXPECT_EQ(shown[10], ':');
  EXPECT_EQ(shown.substr(16), " x\n");
}

// A traced call's call, return and failure lines, and the depth of what it writes meanwhile.
TEST(TraceCall, CallReturnAndFailureLinesAroundNestedCalls) {
  TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  trace::testing::fresh(dir / "trace.log");

  auto inner = [](const std::string& app) {
    return trace::call("pc.open_app", [] { return std::string("Opened notepad."); }, app);
  };
  auto outer = [&](const std::string& app) {
    return trace::call(
        "agent.pc_open_app",
        [&] {
          // Written while outer's Scope lives, so it shows one level deeper than the call line.
          trace::t("### NOTE");
          return inner(app) + "\nsecond line";
        },
        app);
  };
  auto failing = [](const std::string& site, const std::string& where) {
    return trace::call(
        "agent.open_website", []() -> std::string { throw std::runtime_error("no 'app'"); }, site, where);
  };
  EXPECT_EQ(outer("notepad"), "Opened notepad.\nsecond line");
  EXPECT_THROW(
      try { failing("x", "pc"); } catch (const std::runtime_error& e) {
        // The message is checked here and the exception thrown on, so that EXPECT_THROW still sees
        // its type.
        EXPECT_STREQ(e.what(), "no 'app'");
        throw;
      },
      std::runtime_error);
  // Comes out without indent only if the depth went back to zero when the exception unwound the
  // Scope.
  trace::t("after");

  // The result's line feed shows as a blank in the return line, while the caller above got it
  // unchanged. "0.0s" holds as long as each call takes less than about 0.05 s.
  EXPECT_EQ(trace::testing::lines(), (std::vector<std::string>{
                                         "-> agent.pc_open_app ('notepad',)",
                                         "  ### NOTE",
                                         "  -> pc.open_app ('notepad',)",
                                         "  <- pc.open_app  0.0s  Opened notepad.",
                                         "<- agent.pc_open_app  0.0s  Opened notepad. second line",
                                         "-> agent.open_website ('x', 'pc')",
                                         "!! agent.open_website FAILED after 0.0s: runtime_error(\"no 'app'\")",
                                         "after",
                                     }));
}

TEST(TraceShort, CutsAfterTheLimitAndBlanksLineFeeds) {
  EXPECT_EQ(trace::_short(std::string(110, 'a')), std::string(110, 'a'));
  EXPECT_EQ(trace::_short(std::string(111, 'a')), std::string(110, 'a') + "...");
  EXPECT_EQ(trace::_short("a\nb\r\nc"), "a b\r c");
  // The limit counts characters, not bytes: each "é" takes two bytes in UTF-8, so a byte limit of
  // 2 would keep just one.
  EXPECT_EQ(trace::_short("ééé", 2), "éé...");
}

}  // namespace
