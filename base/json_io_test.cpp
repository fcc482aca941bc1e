#include "base/json_io.h"
#include "base/testing/temp_dir.h"

#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <algorithm>
#include <iterator>

using base::testing::TempDir;

namespace {
void put(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}
}  // namespace

TEST(JsonWriters, MatchThePythonLayouts) {
  json v = json::parse(R"({"user_name": "Boss", "n": [1, 2.5], "e": {}, "l": [], "hi": "नमस्ते"})");
  EXPECT_EQ(json_io::dump_indent1_crlf(json{{"user_name", "Boss"}}), "{\r\n \"user_name\": \"Boss\"\r\n}");
  EXPECT_EQ(json_io::dump_indent1_crlf(v),
            "{\r\n \"user_name\": \"Boss\",\r\n \"n\": [\r\n  1,\r\n  2.5\r\n ],\r\n \"e\": {},\r\n \"l\": [],"
            "\r\n \"hi\": \"नमस्ते\"\r\n}");
  EXPECT_EQ(json_io::dump_indent1_crlf(json::object()), "{}");
  EXPECT_EQ(json_io::dump_line(v), R"({"user_name": "Boss", "n": [1, 2.5], "e": {}, "l": [], "hi": "नमस्ते"})");
  EXPECT_EQ(json_io::dump_line_ascii(json{{"a", "é😀\n\"q\""}}), R"({"a": "\u00e9\ud83d\ude00\n\"q\""})");
}

TEST(JsonRead, MissingOrBrokenGivesTheDefault) {
  TempDir d;
  EXPECT_FALSE(json_io::read(d / "none.json"));
  EXPECT_EQ(json_io::read_object(d.path()), json::object());  // a folder
  put(d / "list.json", "[1]");
  EXPECT_EQ(json_io::read_object(d / "list.json"), json::object());
  put(d / "bad.json", "{\"a\": ");
  EXPECT_FALSE(json_io::read(d / "bad.json"));
  put(d / "latin1.json", "{\"a\": \"\xe9\"}");
  EXPECT_FALSE(json_io::read(d / "latin1.json"));
  put(d / "bom.json", "\xEF\xBB\xBF{\"a\": 1}");
  EXPECT_FALSE(json_io::read(d / "bom.json"));
  ASSERT_TRUE(json_io::read(d / "bom.json", true));
  EXPECT_EQ((*json_io::read(d / "bom.json", true))["a"], 1);
}

TEST(JsonWrite, AtomicWriteReplacesWholeAndLeavesNoTemp) {
  TempDir d;
  auto p = d / "sub" / "f.json";
  json_io::write_atomic(p, "one");
  json_io::write_atomic(p, "two");
  EXPECT_EQ(*json_io::read_bytes(p), "two");
  json_io::keep_aside(p);
  EXPECT_EQ(*json_io::read_bytes(d / "sub" / "f.json.bad"), "two");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(d / "sub")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"f.json", "f.json.bad"}));
  // A target that cannot be replaced keeps its content and leaves no temporary file behind.
  std::filesystem::create_directories(d / "sub" / "dir.json" / "x");
  EXPECT_THROW(json_io::write_atomic(d / "sub" / "dir.json", "{}"), std::system_error);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(d / "sub")) ++entries;
  EXPECT_EQ(entries, 3u);
}

TEST(JsonWrite, ABackupIsMadeOnlyFromAFileThatParses) {
  TempDir d;
  auto p = d / "book.json";
  auto bak = d / "book.json.bak";
  put(p, R"({"a": 1})");
  EXPECT_TRUE(json_io::back_up(p));
  EXPECT_EQ(*json_io::read_bytes(bak), R"({"a": 1})");
  for (const std::string& cut : {std::string(), std::string("{\"a\": "), std::string(4096, '\0')}) {
    put(p, cut);
    EXPECT_FALSE(json_io::back_up(p)) << cut;
    EXPECT_EQ(*json_io::read_bytes(bak), R"({"a": 1})") << cut;
  }
  std::filesystem::remove(p);
  EXPECT_FALSE(json_io::back_up(p));
}

TEST(JsonParse, NestingBeyondTheLimitIsRefusedBeforeItIsBuilt) {
  using Fault = json_io::Parsed::Fault;
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(json_io::parse_checked(nested(64), 64).fault, Fault::none);
  EXPECT_EQ(json_io::parse_checked(nested(65), 64).fault, Fault::too_deep);
  EXPECT_EQ(json_io::parse_checked(R"({"x":)" + nested(64) + "}", 64).fault, Fault::too_deep);
  // Far past any thread's stack: the reader keeps its own.
  EXPECT_EQ(json_io::parse_checked(std::string(500000, '['), json_io::OUTSIDE_DEPTH).fault, Fault::too_deep);
  EXPECT_EQ(json_io::parse_checked("[1,", 64).fault, Fault::syntax);
  EXPECT_FALSE(json_io::parse(nested(json_io::FILE_DEPTH + 1)));
}

TEST(JsonParse, KeysKeepTheirOrderAndARepeatTakesTheFirstPlace) {
  auto v = json_io::parse(R"({"b":1,"a":{"y":1,"x":2},"b":3,"c":[{"k":1,"k":2}]})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->dump(), R"({"b":3,"a":{"y":1,"x":2},"c":[{"k":2}]})");
  // Past the size where keys are found by hash, repeats still land in place.
  std::string wide = "{";
  for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  wide += R"("k3":"again","k39":"last"})";
  auto w = json_io::parse(wide);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->size(), 40u);
  EXPECT_EQ(w->begin().key(), "k0");
  EXPECT_EQ((*w)["k3"], "again");
  EXPECT_EQ(std::prev(w->end()).key(), "k39");
  EXPECT_EQ((*w)["k39"], "last");
}

TEST(JsonParse, AWideObjectTakesLinearTime) {
  // 200,000 keys: a key search per insert would take minutes; a linear parse takes well under
  // a second even with sanitizers, so the bound below leaves room for a busy machine.
  std::string wide = "{";
  for (int i = 0; i < 200000; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  wide += "}";
  auto start = std::chrono::steady_clock::now();
  auto v = json_io::parse(wide, json_io::OUTSIDE_DEPTH);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 200000u);
  EXPECT_EQ(std::prev(v->end()).key(), "k199999");
  EXPECT_LT(took, std::chrono::seconds(20));
}

TEST(JsonParse, OnlyWhiteSpaceMayFollowTheValue) {
  using namespace std::string_literals;
  using Fault = json_io::Parsed::Fault;
  struct Case {
    std::string text;
    Fault fault;
  } cases[] = {
      {"{\"name\":\"Mallory\"} \t\r\n", Fault::none},
      {"{\"name\":\"Mallory\"}\0junk"s, Fault::syntax},
      {"{\"name\":\"Mallory\"}\0"s, Fault::syntax},
      {"{\"name\":\"Mal\0lory\"}"s, Fault::syntax},
      {"\0{}"s, Fault::syntax},
      {"{\"name\":\"Mallory\"}junk", Fault::syntax},
      {"{} {}", Fault::syntax},
      {"1 2", Fault::syntax},
  };
  for (const auto& c : cases) EXPECT_EQ(json_io::parse_checked(c.text, 8).fault, c.fault) << c.text;
}

TEST(JsonParse, ByteOrderMarkOnlyWhenAllowed) {
  const std::string text = "\xEF\xBB\xBF{\"a\":1}";
  EXPECT_EQ(json_io::parse_checked(text, 8).fault, json_io::Parsed::Fault::syntax);
  EXPECT_EQ(json_io::parse_checked(text, 8, true).value, json::object({{"a", 1}}));
  EXPECT_FALSE(json_io::parse("{\"a\":\"\xFF\"}"));
}
