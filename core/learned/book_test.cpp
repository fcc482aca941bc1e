// The routine book on disk: reading again only after a change, the backup copy, the empty-book
// guard, counting replays and forgetting.
#include <filesystem>

#include "base/text.h"

#include "core/learned/learned.h"
#include "core/learned/testing/book.h"

namespace learned {
namespace {

namespace fs = std::filesystem;
using testing::Console;

class Book : public testing::BookTest {};

json one(const std::string& name, json extra = json::object()) {
  json r = {{"name", name}, {"where", "phone"}, {"app", ""}, {"slots", {"kisko"}}, {"steps", json::array({{{"do", "tap"}}})}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

TEST_F(Book, NoFileGivesAnEmptyBookAndCreatesNothing) {
  EXPECT_EQ(recipes(), json::object());
  EXPECT_TRUE(slots_of("x").empty());
  EXPECT_EQ(where_of("x"), "pc");
  EXPECT_EQ(forget("x"), "There was no routine named 'x'.");
  _tally("x", true);
  EXPECT_FALSE(fs::exists(book_file()));
}

TEST_F(Book, SummariesSlotsPlaceAndExactNames) {
  store({{"msg office", one("msg office", {{"runs", 3}, {"ok", 2}})}, {"bare", {{"steps", json::array()}}}});
  EXPECT_EQ(recipes().dump(), R"({"msg office":{"runs":3,"ok":2,"steps":1,"slots":["kisko"]},)"
                              R"("bare":{"runs":0,"ok":0,"steps":0,"slots":[]}})");
  EXPECT_EQ(slots_of("msg office"), std::vector<std::string>{"kisko"});
  EXPECT_EQ(where_of("msg office"), "phone");
  EXPECT_EQ(where_of("bare"), "pc");
  // Names are keys: case and surrounding blanks count.
  for (const char* other : {"Msg office", " msg office"}) {
    EXPECT_TRUE(slots_of(other).empty());
    EXPECT_EQ(where_of(other), "pc");
    EXPECT_EQ(forget(other), std::string("There was no routine named '") + other + "'.");
  }
  // A slot list handed out is a copy.
  slots_of("msg office").push_back("kya");
  EXPECT_EQ(slots_of("msg office").size(), 1u);
}

TEST_F(Book, SavesIndentedUtf8AndKeepsTheFileBeforeAsBackup) {
  store({{"a", one("a")}});
  const std::string before = slurp(book_file());
  {
    auto g = _hold();
    _load()["नमस्ते भेजो"] = one("नमस्ते भेजो");
    _save();
  }
  const std::string after = slurp(book_file());
  EXPECT_EQ(slurp(bak_file()), before);
  EXPECT_NE(after.find("\"नमस्ते भेजो\": {\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\n  \"a\": {\n    \"name\": \"a\",\n"), std::string::npos) << after;
  EXPECT_EQ(after.back(), '}');
  _use_file_for_tests(book_file());
  EXPECT_TRUE(_load().contains("नमस्ते भेजो"));
}

TEST_F(Book, TallyCountsRunsAndFinishedRuns) {
  store({{"a", {{"name", "a"}, {"steps", json::array()}}}});
  _tally("a", false);
  EXPECT_EQ(routine("a")["runs"], 1);
  EXPECT_FALSE(routine("a").contains("ok"));
  EXPECT_EQ(recipes()["a"]["ok"], 0);
  _tally("a", true);
  EXPECT_EQ(routine("a")["runs"], 2);
  EXPECT_EQ(routine("a")["ok"], 1);
  // Every count rewrote the file.
  _use_file_for_tests(book_file());
  EXPECT_EQ(_load()["a"]["runs"], 2);
}

TEST_F(Book, EmptyBookGuard) {
  struct Case {
    std::string on_disk;
    bool allow;
    bool written;
  };
  for (const Case& c : {Case{"{}", false, true}, Case{"{ }\n", false, true}, Case{"{\"a\":1}", false, false},
                        Case{"{\"a\":1}", true, true}}) {
    write(book_file(), c.on_disk);
    write(bak_file(), "old backup");
    _use_file_for_tests(book_file());
    {
      auto g = _hold();
      _load().clear();
      Console out;
      _save(c.allow);
      auto lines = out.lines();
      EXPECT_EQ(!lines.empty() && lines[0].find("[learned] khali kitaab likhne se roka") == 0, !c.written) << c.on_disk;
    }
    EXPECT_EQ(slurp(book_file()), c.written ? "{}" : c.on_disk);
    EXPECT_EQ(slurp(bak_file()), c.written ? c.on_disk : "old backup");
  }
}

TEST_F(Book, ForgettingTheLastRoutineWritesAnEmptyBook) {
  store({{"only", one("only")}});
  const std::string before = slurp(book_file());
  EXPECT_EQ(forget("only"), "Forgot 'only'.");
  EXPECT_EQ(slurp(book_file()), "{}");
  EXPECT_EQ(slurp(bak_file()), before);
}

TEST_F(Book, AnEditByHandIsSeenAndABrokenFileKeepsTheBookHeld) {
  store({{"a", one("a")}});
  EXPECT_EQ(where_of("a"), "phone");
  auto bump = [&] {  // a new modification time even on a coarse clock
    fs::last_write_time(book_file(), fs::last_write_time(book_file()) + std::chrono::seconds(5));
  };
  write(book_file(), json{{"a", one("a", {{"where", "pc"}})}, {"b", one("b")}}.dump());
  bump();
  EXPECT_EQ(where_of("a"), "pc");
  EXPECT_EQ(recipes().size(), 2u);

  Console out;
  write(book_file(), "{not json");
  bump();
  EXPECT_EQ(recipes().size(), 2u);
  EXPECT_TRUE(out.lines().empty());
  // The next save sets the unreadable file aside before it is overwritten.
  _tally("b", true);
  EXPECT_EQ(slurp(dir->path() / "learned.json.bad"), "{not json");
  _use_file_for_tests(book_file());
  EXPECT_EQ(_load()["b"]["ok"], 1);
}

TEST_F(Book, AnUnreadableFileAtFirstLookupIsAnEmptyBookThatIsNotWrittenOverIt) {
  write(book_file(), "\xff\xfe garbage that is long");
  EXPECT_EQ(recipes(), json::object());
  Console out;
  {
    auto g = _hold();
    _save();
  }
  EXPECT_EQ(out.lines().at(0).rfind("[learned] khali kitaab", 0), 0u);
  EXPECT_EQ(slurp(book_file()), "\xff\xfe garbage that is long");
}

TEST_F(Book, ACutFileIsReadFromItsBackupAndNeverReplacesIt) {
  const json both = {{"a", one("a")}, {"b", one("b")}};
  for (const std::string& cut : {std::string(), std::string(4096, '\0'), both.dump().substr(0, 20)}) {
    write(book_file(), cut);
    write(bak_file(), both.dump());
    _use_file_for_tests(book_file());
    EXPECT_EQ(recipes().size(), 2u);
    EXPECT_EQ(record("c").step("tap").save(), "Learned 'c' (1 steps).");
    _use_file_for_tests(book_file());
    EXPECT_EQ(recipes().size(), 3u);
    EXPECT_EQ(slurp(bak_file()), both.dump()) << "the cut file became the backup";
    EXPECT_EQ(slurp(dir->path() / "learned.json.bad"), cut);
  }
}

TEST_F(Book, AFailedWriteIsPrintedAndTheBookKeepsItsChange) {
  fs::create_directories(dir->path() / "blocked");
  fs::path p = dir->path() / "blocked" / "learned.json";
  fs::create_directories(p);  // a folder where the file should be
  _use_file_for_tests(p);
  Console out;
  {
    auto g = _hold();
    _load()["a"] = one("a");
    _save();
  }
  auto lines = out.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("[learned save] ", 0), 0u);
  EXPECT_LE(text::len(lines.back().substr(15)), 120u);
  EXPECT_EQ(where_of("a"), "phone");
}

}  // namespace
}  // namespace learned
