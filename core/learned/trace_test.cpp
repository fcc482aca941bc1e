#include "core/learned/trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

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
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
