// Teaching: demonstrated values become slot markers, markers are filled at replay, and a taught
// routine lands in the book with its counters carried over.
#include "core/learned/learned.h"
#include "core/learned/testing/book.h"

namespace learned {
namespace {

class Teach : public testing::BookTest {};

TEST(Slots, SlotifyReplacesDemonstratedValues) {
  struct Case {
    std::string text;
    json values;
    std::string want;
  };
  const Case cases[] = {
      // longest first: the full name is one marker, the first name alone another
      {"Meera Iyer / Meera", {{"first", "Meera"}, {"full", "Meera Iyer"}}, "{full} / {first}"},
      // any case, and the marker takes the text's own spelling away
      {"Chat with MEERA", {{"kisko", "meera"}}, "Chat with {kisko}"},
      // literal, not a pattern
      {"price (a+b).x", {{"kya", "(a+b)."}}, "price {kya}x"},
      {"price aab", {{"kya", "(a+b)."}}, "price aab"},
      // inside a longer word too
      {"Rameshwar", {{"kisko", "Ramesh"}}, "{kisko}war"},
      // one character or blanks only never become a marker; a value is trimmed first
      {"a b", {{"x", "a"}, {"y", "   "}}, "a b"},
      {"say hi there", {{"kya", "  hi "}}, "say {kya} there"},
      // Devanagari, and no values at all
      {"नमस्ते राम", {{"kisko", "राम"}}, "नमस्ते {kisko}"},
      {"untouched", json::object(), "untouched"},
  };
  for (const Case& c : cases) EXPECT_EQ(_slotify(c.text, c.values), c.want) << c.text;
  EXPECT_EQ(_slotify(nullptr, {{"k", "ab"}}), "");
  EXPECT_EQ(_slotify(42, {{"k", "42"}}), "{k}");
}

TEST(Slots, FillPutsValuesInExactMarkersOnly) {
  json values = {{"kisko", "Meera"}, {"kya", ""}};
  EXPECT_EQ(_fill("to {kisko}: {kya}!", values), "to Meera: !");
  EXPECT_EQ(_fill("to {Kisko} {other}", values), "to {Kisko} {other}");
  EXPECT_EQ(_fill("{kisko}{kisko}", values), "MeeraMeera");
  EXPECT_EQ(_fill("as is {kisko}", nullptr), "as is {kisko}");
  EXPECT_EQ(_fill(nullptr, values), "");
}

TEST_F(Teach, RecorderStoresTheRoutineWithSlotsAndSteps) {
  Recorder r = record("msg meera", "phone", {{"kya", "hello"}, {"kisko", "Meera"}, {"x", "a"}}, "");
  r.step("tap", {{"text", "Meera"}, {"n", 3}}, "", "Meera").step("type", nullptr, "hello Meera", "message box");
  // The recorder's copy of the values is its own.
  EXPECT_EQ(r.steps[0]["find"], (json{{"text", "{kisko}"}, {"n", 3}}));
  EXPECT_EQ(r.steps[0]["note"], "Meera");  // notes are for people: never slotified
  EXPECT_EQ(r.steps[1]["find"], json::object());
  EXPECT_EQ(r.steps[1]["value"], "{kya} {kisko}");
  EXPECT_EQ(r.steps[1]["commit"], false);
  EXPECT_EQ(r.save(), "Learned 'msg meera' (2 steps).");
  json got = routine("msg meera");
  std::vector<std::string> keys;
  for (auto& [k, v] : got.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "where", "app", "slots", "steps", "runs", "ok", "learned_at"}));
  EXPECT_EQ(got["slots"], (json{"kisko", "kya", "x"}));
  EXPECT_EQ(got["runs"], 0);
  EXPECT_EQ(got["learned_at"].get<std::string>().size(), 16u);  // "%Y-%m-%d %H:%M"
  EXPECT_EQ(slots_of("msg meera").size(), 3u);
}

TEST_F(Teach, ReteachingKeepsCountersAndPlaceNothingRecordedStoresNothing) {
  record("first").step("tap").save();
  record("second").step("tap").save();
  _tally("first", true);
  _tally("first", false);
  EXPECT_EQ(record("first", "pc", nullptr, "chrome").step("goto", nullptr, "https://x.test").save(),
            "Learned 'first' (1 steps).");
  json book = _load();
  EXPECT_EQ(book.begin().key(), "first");
  EXPECT_EQ(book["first"]["runs"], 2);
  EXPECT_EQ(book["first"]["ok"], 1);
  EXPECT_EQ(book["first"]["app"], "chrome");
  EXPECT_EQ(book["second"]["runs"], 0);
  EXPECT_EQ(record("nothing").save(), "");
  EXPECT_FALSE(_load().contains("nothing"));
}

}  // namespace
}  // namespace learned
