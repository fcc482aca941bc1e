#include <gtest/gtest.h>

#include <filesystem>

#include "core/contacts/contacts.h"
#include "core/contacts/testing/book_fixture.h"

namespace {

namespace fs = std::filesystem;

class Book : public contacts::testing::BookTest {
 protected:
  void tarvik() { store(json{{"Tarvik", "Tarvik Lomba"}, {"tarvin", "Tarvin Oza"}}); }
};

TEST_F(Book, ResolvesExactThenClosestThenSkeleton) {
  tarvik();
  const std::pair<const char*, const char*> cases[] = {
      {"Tarveek", "Tarvik Lomba"},   // same folding key
      {"Tarvika", "Tarvik Lomba"},   // ratio 12/13
      {"Tarv", "Tarvin Oza"},        // 0.8 against both: the key that sorts last wins
      {"Tiruvok", "Tarvik Lomba"},   // 8/13, but the skeleton matches
      {"Tar", "Tar"},                // 2/3 and no skeleton: itself
      {"  Tarvin  ", "Tarvin Oza"},
      {"+91 98765 43210", "+91 98765 43210"},
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(contacts::resolve(in), out) << in;

  EXPECT_TRUE(contacts::is_known("Tarveek"));
  EXPECT_TRUE(contacts::is_known("Tiruvok"));
  EXPECT_FALSE(contacts::is_known("Tar"));
  EXPECT_FALSE(contacts::is_known("+91 98765 43210"));
  EXPECT_FALSE(contacts::is_known("  "));

  EXPECT_EQ(contacts::lookup_exact("Tarvika"), std::nullopt);
  EXPECT_EQ(contacts::lookup_exact("TARVEEK"), "Tarvik Lomba");
  EXPECT_EQ(contacts::lookup_exact(" "), std::nullopt);
}

TEST_F(Book, ManualEntriesWinAndSurviveForget) {
  tarvik();
  settings({{"contacts", {{"TARVIK", "+919000000000"}, {"Office", "Office Desk"}}}});
  auto book = contacts::_book();
  ASSERT_EQ(book.size(), 3u);
  EXPECT_EQ(book[0], (std::pair<std::string, json>{"tarvik", "+919000000000"}));  // keeps its place
  EXPECT_EQ(book[2].first, "ofice");
  EXPECT_EQ(contacts::resolve("tarvik"), "+919000000000");

  EXPECT_EQ(contacts::forget("Tarvik Lomba"), 1);  // the member whose value is the name
  EXPECT_EQ(contacts::_load(), (json{{"tarvin", "Tarvin Oza"}}));
  EXPECT_EQ(contacts::resolve("tarvik"), "+919000000000");
  EXPECT_EQ(contacts::forget("Nobody Here"), 0);
  EXPECT_EQ(contacts::forget("  "), 0);
  EXPECT_EQ(contacts::forget("Office"), 0);  // manual entries are never touched
}

TEST_F(Book, ForgetTakesKeysAndValuesFoldingToTheName) {
  store(json{{"gym", "Gym Trainer"}, {"Gym Trainer", "Gym Trainer"}, {"GYM", "Gym Hall"},
             {"coach", "Coach"}});
  EXPECT_EQ(contacts::forget("gym trainer"), 2);
  EXPECT_EQ(stored(), "{\n  \"GYM\": \"Gym Hall\",\n  \"coach\": \"Coach\"\n}");
}

TEST_F(Book, FileReadingToleratesAnythingButOnlyObjectsCount) {
  const std::pair<const char*, json> cases[] = {
      {"[\"Tarvik\"]", json::object()},
      {"\"Tarvik\"", json::object()},
      {"{broken", json::object()},
      {"{\"a\": \"\xff\"}", json::object()},                  // bad UTF-8
      {"\xEF\xBB\xBF{\"Ravi\": \"Ravi K\"}", json{{"Ravi", "Ravi K"}}},  // a byte-order mark is read
      {"{ \"Ravi\" :\n\t\"Ravi K\" }", json{{"Ravi", "Ravi K"}}},
  };
  for (const auto& [bytes, want] : cases) {
    store(std::string(bytes));
    EXPECT_EQ(contacts::_load(), want) << bytes;
  }
  fs::remove(contacts::STORE());
  EXPECT_EQ(contacts::_load(), json::object());
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi");
}

TEST_F(Book, SavedLayoutIsTwoSpaceUtf8WithoutFinalLineEnd) {
  contacts::_save(json::object());
  EXPECT_EQ(stored(), "{}");
  contacts::_save(json{{"Ravi \"R\"", "Ravi\\K"}, {"मां", "Maa \x01"}});
  EXPECT_EQ(stored(),
            "{\n  \"Ravi \\\"R\\\"\": \"Ravi\\\\K\",\n  \"मां\": \"Maa \\u0001\"\n}");
  EXPECT_EQ(fs::status(contacts::STORE()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(contacts::STORE().string() + ".tmp"));
}

TEST_F(Book, FailedSaveSaysSoAndKeepsTheOldFile) {
  store(json{{"Ravi", "Ravi K"}});
  // A folder where the temporary file must go makes the write fail even for root.
  fs::create_directories(contacts::STORE().string() + ".tmp");
  ::testing::internal::CaptureStdout();
  contacts::learn("Ravi ji", "Ravi K");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("[contacts] could not save: ", 0), 0u) << out;
  EXPECT_EQ(stored(), "{\"Ravi\":\"Ravi K\"}");
  EXPECT_EQ(contacts::save_number("Ravi", "98765 43210"), std::nullopt);
}

TEST_F(Book, KeysFoldingToNothingNeverEnterTheBook) {
  store(json{{"मां", "Mother Phone"}, {"12345", "Locker"}, {"Ravi", "Ravi K"}});
  ASSERT_EQ(contacts::_book().size(), 1u);
  EXPECT_EQ(contacts::resolve("पापा"), "पापा");
  EXPECT_EQ(contacts::resolve("98765"), "98765");
  EXPECT_FALSE(contacts::is_known("98765"));
  EXPECT_EQ(contacts::lookup_exact("मां"), std::nullopt);
}

TEST_F(Book, ChangesCountAtTheNextCall) {
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi");  // no file, no entries
  store(json{{"Ravi", "Ravi K"}});
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi K");
  store(json{{"Ravi", "Ravi Q"}});  // same size, written by someone else
  fs::last_write_time(contacts::STORE(), fs::last_write_time(contacts::STORE()) + std::chrono::seconds(1));
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi Q");
  contacts::learn("Ravi bhai", "Ravi Q");
  EXPECT_EQ(contacts::lookup_exact("ravi bai"), "Ravi Q");
  settings({{"contacts", {{"ravi", "Ravi Manual"}}}});
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi Manual");
  settings({{"contacts", "Ravi"}});  // not a map: no entries
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi Q");
}

// The book is not looked at on the disk per call: the system's word of a change counts, also
// for an edit that leaves the file's time and size as they were.
TEST_F(Book, AnEditKeepingTheFilesTimeAndSizeStillCounts) {
  store(json{{"Ravi", "Ravi K"}});
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi K");
  const auto at = fs::last_write_time(contacts::STORE());
  store(json{{"Ravi", "Ravi Q"}});
  fs::last_write_time(contacts::STORE(), at);
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi Q");
  fs::remove(contacts::STORE());
  EXPECT_EQ(contacts::resolve("Ravi"), "Ravi");
}

TEST_F(Book, ValuesThatAreNotTextsPassThroughInTextForm) {
  settings({{"contacts", {{"locker", 919876543210}, {"ravi", nullptr}}}});
  store(std::string(R"({"Ravi": "Ravi K", "Tarvik": null})"));
  EXPECT_EQ(contacts::resolve("Locker"), "919876543210");
  EXPECT_EQ(contacts::lookup_exact("locker"), "919876543210");
  // A null names nobody: it neither hides the learned member nor resolves to "None".
  EXPECT_EQ(contacts::resolve("ravi"), "Ravi K");
  EXPECT_EQ(contacts::lookup_exact("tarvik"), std::nullopt);
}

}  // namespace
