#include "settings/paths.h"
#include "base/testing/temp_dir.h"

#include <gtest/gtest.h>

using base::testing::ScopedEnv;
namespace fs = std::filesystem;

TEST(Paths, DataFolderRules) {
  ScopedEnv rel("VANTORIX_RELEASE", std::nullopt);
  {
    ScopedEnv d("VANTORIX_DATA", "  /tmp/with space  ");
    auto c = paths::_compute();
    EXPECT_EQ(c.data_dir, fs::path("/tmp/with space"));
    EXPECT_EQ(c.memory_dir, fs::path("/tmp/with space/memory"));
  }
  {
    ScopedEnv d("VANTORIX_DATA", "rel/dir");
    EXPECT_EQ(paths::_compute().data_dir, fs::path("rel/dir"));
  }
  ScopedEnv d("VANTORIX_DATA", "   ");
  auto dev = paths::_compute();
  EXPECT_FALSE(dev.release);
  EXPECT_EQ(dev.data_dir, dev.app_dir);  // developer mode keeps data beside the program
  {
    ScopedEnv t("VANTORIX_RELEASE", "true");
    EXPECT_FALSE(paths::_compute().release);
  }
  ScopedEnv r("VANTORIX_RELEASE", "1");
  {
    ScopedEnv a("APPDATA", "/x/roaming");
    EXPECT_EQ(paths::_compute().data_dir, fs::path("/x/roaming/Vantorix"));
  }
  ScopedEnv a("APPDATA", "");
  ScopedEnv x("XDG_DATA_HOME", "/x/share");
  auto rel_c = paths::_compute();
  EXPECT_TRUE(rel_c.release);
  EXPECT_EQ(rel_c.data_dir, fs::path("/x/share/Vantorix"));
}

TEST(Paths, BuildersTouchNoDisk) {
  EXPECT_EQ(paths::data(), paths::DATA_DIR());
  EXPECT_EQ(paths::data({"a", "b.json"}), paths::DATA_DIR() / "a" / "b.json");
  EXPECT_EQ(paths::memory("voice.json"), paths::MEMORY_DIR() / "voice.json");
  EXPECT_FALSE(fs::exists(paths::data({"a", "b.json"})));
}

// What the user says and types is kept in the data folder and memory/: the user's alone.
TEST(Paths, TheDataFolderIsTheUsersAlone) {
  base::testing::TempDir dir;
  ScopedEnv d("VANTORIX_DATA", dir.path().string());
  ScopedEnv rel("VANTORIX_RELEASE", std::nullopt);
  if (paths::DATA_DIR() != dir.path()) GTEST_SKIP() << "the data folder was fixed elsewhere";
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(paths::DATA_DIR()), fs::perms::owner_all);
  EXPECT_EQ(mode(paths::MEMORY_DIR()), fs::perms::owner_all);
}
