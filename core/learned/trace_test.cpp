#include "core/learned/trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <algorithm>

#include "settings/paths.h"

namespace {

namespace fs = std::filesystem;

TEST(Trace, WritesTimedIndentedLinesOutsideTestModeOnly) {
  fs::path dir = fs::temp_directory_path() / ("vtx-trace-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  setenv("VANTORIX_DATA", dir.c_str(), 0);
  if (paths::DATA_DIR() != dir) GTEST_SKIP() << "the data folder was fixed elsewhere";
  fs::path log = dir / "trace.log";

  setenv("VANTORIX_TEST", "1", 1);
  trace::t("held back");
  EXPECT_FALSE(fs::exists(log));

  unsetenv("VANTORIX_TEST");
  if (paths::RELEASE()) trace::enable();
  trace::t("### COMMAND");
  {
    trace::Scope nested;
    trace::t("inner");
  }
  setenv("VANTORIX_TEST", "1", 1);

  // The log, the data folder and memory/ are the user's alone.
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(log), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(mode(dir), fs::perms::owner_all);
  EXPECT_EQ(mode(paths::MEMORY_DIR()), fs::perms::owner_all);

  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  EXPECT_EQ(text.find("held back"), std::string::npos);
  // "HH:MM:SS ### COMMAND" then "HH:MM:SS   inner"
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text[2], ':');
  EXPECT_NE(text.find(" ### COMMAND\n"), std::string::npos);
  auto inner = text.find("   inner\n");
  ASSERT_NE(inner, std::string::npos);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[inner - 1])));

  // A log that cannot be written: the line itself goes to the console.
  fs::remove(log);
  fs::create_directories(log);
  unsetenv("VANTORIX_TEST");
  ::testing::internal::CaptureStdout();
  trace::t("x");
  std::string shown = ::testing::internal::GetCapturedStdout();
  setenv("VANTORIX_TEST", "1", 1);
  ASSERT_EQ(shown.size(), std::string("[trace] HH:MM:SS x\n").size()) << shown;
  EXPECT_EQ(shown.substr(0, 8), "[trace] ");
  EXPECT_EQ(shown[10], ':');
  EXPECT_EQ(shown.substr(16), " x\n");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

namespace {

TEST(TraceShort, CutsAfterTheLimitAndBlanksLineFeeds) {
  EXPECT_EQ(trace::_short(std::string(110, 'a')), std::string(110, 'a'));
  EXPECT_EQ(trace::_short(std::string(111, 'a')), std::string(110, 'a') + "...");
  EXPECT_EQ(trace::_short("a\nb\r\nc"), "a b\r c");
  EXPECT_EQ(trace::_short("ééé", 2), "éé...");
}

// A wrapped tool's call, return and failure lines, and the depth of what it writes meanwhile.
TEST(TraceWrap, CallReturnAndFailureLinesAroundNestedCalls) {
  fs::path dir = fs::temp_directory_path() / ("vtx-trace-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  setenv("VANTORIX_DATA", dir.c_str(), 0);
  if (paths::DATA_DIR() != dir) GTEST_SKIP() << "the data folder was fixed elsewhere";
  unsetenv("VANTORIX_TEST");
  if (paths::RELEASE()) trace::enable();

  agent::ToolFn inner = trace::_wrap([](const agent::json&) { return std::string("Opened notepad."); }, "pc.open_app");
  agent::ToolFn outer = trace::_wrap(
      [&](const agent::json& a) {
        trace::t("### NOTE");
        return inner(a) + "\nsecond line";
      },
      "agent.pc_open_app");
  agent::ToolFn failing =
      trace::_wrap([](const agent::json&) -> std::string { throw std::runtime_error("no 'app'"); }, "agent.open_website");
  EXPECT_EQ(outer({{"name", "notepad"}}), "Opened notepad.\nsecond line");
  EXPECT_THROW(
      try { failing({{"site", "x"}, {"where", "pc"}}); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no 'app'");
        throw;
      },
      std::runtime_error);
  trace::t("after");
  setenv("VANTORIX_TEST", "1", 1);

  std::vector<std::string> lines;
  std::ifstream in(dir / "trace.log");
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(9));
  auto at = std::find(lines.begin(), lines.end(), "-> agent.pc_open_app ('notepad',)");
  ASSERT_NE(at, lines.end());
  std::vector<std::string> got(at, lines.end());
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[1], "  ### NOTE");
  EXPECT_EQ(got[2], "  -> pc.open_app ('notepad',)");
  EXPECT_EQ(got[3], "  <- pc.open_app  0.0s  Opened notepad.");
  EXPECT_EQ(got[4], "<- agent.pc_open_app  0.0s  Opened notepad. second line");
  EXPECT_EQ(got[5], "-> agent.open_website ('x', 'pc')");
  EXPECT_EQ(got[6], "!! agent.open_website FAILED after 0.0s: runtime_error(\"no 'app'\")");
  EXPECT_EQ(got[7], "after");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// enable puts the tracing stand-in in front of a bound tool once, and says so once.
TEST(TraceEnable, WrapsTheTracedToolsOnce) {
  fs::path dir = fs::temp_directory_path() / ("vtx-trace-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  setenv("VANTORIX_DATA", dir.c_str(), 0);
  if (paths::DATA_DIR() != dir) GTEST_SKIP() << "the data folder was fixed elsewhere";
  unsetenv("VANTORIX_TEST");
  agent::TOOLS.bind("pc_open_app", [](const agent::json& a) { return "Opened " + a.value("app", std::string()) + "."; });
  trace::enable();
  trace::enable();
  std::string said = agent::TOOLS.call("pc_open_app", {{"app", "notepad"}});
  agent::TOOLS.unbind("pc_open_app");
  setenv("VANTORIX_TEST", "1", 1);
  EXPECT_EQ(said, "Opened notepad.");
  std::vector<std::string> lines;
  std::ifstream in(dir / "trace.log");
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(9));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "======== tracing on ========"), 1);
  auto at = std::find(lines.begin(), lines.end(), "-> agent.pc_open_app ('notepad',)");
  ASSERT_NE(at, lines.end());
  ASSERT_NE(at + 1, lines.end());
  EXPECT_EQ(*(at + 1), "<- agent.pc_open_app  0.0s  Opened notepad.");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
