#include "base/json_io.h"
#include "base/testing/temp_dir.h"

#include <gtest/gtest.h>
#include <fstream>

using json_io::json;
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
  EXPECT_FALSE(std::filesystem::exists(d / "sub" / "f.json.tmp"));
  json_io::keep_aside(p);
  EXPECT_EQ(*json_io::read_bytes(d / "sub" / "f.json.bad"), "two");
}
