#include "core/learned/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/tables/tools.h"

namespace {

using base::testing::ScopedEnv;
using base::testing::TempDir;

// enable says so once, and puts nothing in front of the tool table: the traced tools write their
// lines in their own definitions, so a tool the table runs is not traced a second time.
TEST(TraceEnable, SaysTracingIsOnOnceAndWrapsNoTool) {
  TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  trace::testing::fresh(dir / "trace.log");
  agent::TOOLS.bind("pc_open_app", [](const json& a) { return "Opened " + a.value("app", std::string()) + "."; });
  trace::enable();
  trace::enable();
  std::string said = agent::TOOLS.call("pc_open_app", {{"app", "notepad"}});
  agent::TOOLS.unbind("pc_open_app");
  EXPECT_EQ(said, "Opened notepad.");
  EXPECT_EQ(trace::testing::lines(), (std::vector<std::string>{"======== tracing on ========"}));
}

}  // namespace
