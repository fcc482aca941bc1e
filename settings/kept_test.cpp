#include "settings/kept.h"
#include "base/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

// Every way a file changes is seen at the next read, whoever made the change.
TEST(Kept, EveryChangeIsReadAtTheNextLook) {
  base::testing::TempDir dir;
  const fs::path f = dir.path() / "voice.json";
  struct Case {
    const char* how;
    std::function<void()> change;
    std::optional<json> want;
  } cases[] = {
      {"written in place", [&] { put(f, R"({"preset": "sonia"})"); }, json{{"preset", "sonia"}}},
      {"replaced atomically", [&] { json_io::write_atomic(f, R"({"preset": "prabhat"})"); }, json{{"preset", "prabhat"}}},
      {"broken", [&] { put(f, "{not json"); }, std::nullopt},
      {"removed", [&] { fs::remove(f); }, std::nullopt},
      {"made again", [&] { put(f, "[1]"); }, json::array({1})},
      {"renamed away", [&] { fs::rename(f, dir.path() / "old.json"); }, std::nullopt},
      {"renamed back", [&] { fs::rename(dir.path() / "old.json", f); }, json::array({1})},
  };
  EXPECT_EQ(kept::read(f), std::nullopt);
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(kept::read(f), c.want) << c.how;
    EXPECT_EQ(kept::read(f), c.want) << c.how << ", read again";
  }
  EXPECT_EQ(kept::read_object(f), json::object());  // a list is no object
}

// Between changes the file keeps its version; any change, a touch too, gives it a new one, and a
// change to a file beside it does not.
TEST(Kept, AFileKeepsItsVersionUntilItChanges) {
  base::testing::TempDir dir;
  const fs::path f = dir.path() / "lang.json";
  put(f, R"({"reply": "hindi"})");
  const std::uint64_t v = kept::version(f);
  EXPECT_EQ(kept::read_object(f), json({{"reply", "hindi"}}));
  EXPECT_EQ(kept::version(f), v);
  put(dir.path() / "persona.json", "{}");
  EXPECT_EQ(kept::version(f), v);

  put(f, R"({"reply": "english"})");
  const std::uint64_t after = kept::version(f);
  EXPECT_NE(after, v);
  EXPECT_EQ(kept::read_object(f), json({{"reply", "english"}}));
  fs::last_write_time(f, fs::last_write_time(f) - std::chrono::seconds(5));
  EXPECT_NE(kept::version(f), after);
}

// A folder removed and made again, and a folder that is not there yet, are read as they are.
TEST(Kept, AFolderThatGoesOrIsNotThereYet) {
  base::testing::TempDir dir;
  const fs::path mem = dir.path() / "memory";
  const fs::path f = mem / "persona.json";
  EXPECT_EQ(kept::read(f), std::nullopt);
  fs::create_directories(mem);
  put(f, R"({"mode": "girlfriend"})");
  EXPECT_EQ(kept::read_object(f), json({{"mode", "girlfriend"}}));
  fs::remove_all(mem);
  EXPECT_EQ(kept::read(f), std::nullopt);
  fs::create_directories(mem);
  put(f, R"({"mode": "assistant"})");
  EXPECT_EQ(kept::read_object(f), json({{"mode", "assistant"}}));
  put(f, "\xEF\xBB\xBF{}");
  EXPECT_EQ(kept::read(f), std::nullopt);
  EXPECT_EQ(kept::read(f, true), json::object());
}

// However a caller spells a path, it is the file's one record; files of one name in two folders
// are two.
TEST(Kept, ASpellingOfAPathIsItsFileAndANameInAnotherFolderAnother) {
  base::testing::TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  const fs::path a = dir.path() / "a" / "voice.json", b = dir.path() / "b" / "voice.json";
  const fs::path a_again = dir.path() / "b" / ".." / "a" / "." / "voice.json";
  put(a, R"({"preset": "a"})");
  put(b, R"({"preset": "b"})");
  EXPECT_EQ(kept::read(a), json({{"preset", "a"}}));
  EXPECT_EQ(kept::read(b), json({{"preset", "b"}}));
  EXPECT_EQ(kept::read(a_again), json({{"preset", "a"}}));
  EXPECT_EQ(kept::version(a_again), kept::version(a));
  EXPECT_NE(kept::version(a), kept::version(b));
  put(a, R"({"preset": "changed"})");
  EXPECT_EQ(kept::read(a_again), json({{"preset", "changed"}}));
  EXPECT_EQ(kept::read(b), json({{"preset", "b"}}));
}
