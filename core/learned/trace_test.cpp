#include "core/learned/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"

namespace {

using base::testing::ScopedEnv;
using base::testing::TempDir;

// A wrapped tool's call, return and failure lines, and the depth of what it writes meanwhile.
TEST(TraceWrap, CallReturnAndFailureLinesAroundNestedCalls) {
  TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  trace::testing::fresh(dir / "trace.log");

  agent::ToolFn inner = trace::_wrap([](const json&) { return std::string("Opened notepad."); }, "pc.open_app");
  agent::ToolFn outer = trace::_wrap(
      [&](const json& a) {
        trace::t("### NOTE");
        return inner(a) + "\nsecond line";
      },
      "agent.pc_open_app");
  agent::ToolFn failing =
      trace::_wrap([](const json&) -> std::string { throw std::runtime_error("no 'app'"); }, "agent.open_website");
  EXPECT_EQ(outer({{"name", "notepad"}}), "Opened notepad.\nsecond line");
  EXPECT_THROW(
      try { failing({{"site", "x"}, {"where", "pc"}}); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no 'app'");
        throw;
      },
      std::runtime_error);
  trace::t("after");

  const std::vector<std::string> lines = trace::testing::lines();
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
}

// enable puts the tracing stand-in in front of a bound tool once, and says so once.
TEST(TraceEnable, WrapsTheTracedToolsOnce) {
  TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  trace::testing::fresh(dir / "trace.log");
  agent::TOOLS.bind("pc_open_app", [](const json& a) { return "Opened " + a.value("app", std::string()) + "."; });
  trace::enable();
  trace::enable();
  std::string said = agent::TOOLS.call("pc_open_app", {{"app", "notepad"}});
  agent::TOOLS.unbind("pc_open_app");
  EXPECT_EQ(said, "Opened notepad.");
  const std::vector<std::string> lines = trace::testing::lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "======== tracing on ========"), 1);
  auto at = std::find(lines.begin(), lines.end(), "-> agent.pc_open_app ('notepad',)");
  ASSERT_NE(at, lines.end());
  ASSERT_NE(at + 1, lines.end());
  EXPECT_EQ(*(at + 1), "<- agent.pc_open_app  0.0s  Opened notepad.");
}

}  // namespace
