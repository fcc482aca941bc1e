#include "base/pyprint.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

TEST(PyPrint, JsonValuesAsPythonWritesThem) {
  struct Case {
    const char* json;
    const char* repr;
    const char* str;
  };
  const Case cases[] = {
      {"null", "None", "None"},
      {"true", "True", "True"},
      {"-7", "-7", "-7"},
      {"18446744073709551615", "18446744073709551615", "18446744073709551615"},
      {"2.5", "2.5", "2.5"},
      {"1.0", "1.0", "1.0"},
      {"1e15", "1000000000000000.0", "1000000000000000.0"},
      {"1234567890123456.5", "1234567890123456.5", "1234567890123456.5"},
      {"-1.5e15", "-1500000000000000.0", "-1500000000000000.0"},
      {"1e16", "1e+16", "1e+16"},
      {"0.0001", "0.0001", "0.0001"},
      {"0.00001", "1e-05", "1e-05"},
      {R"("it's")", R"("it's")", "it's"},
      {R"("a\nb")", R"('a\nb')", "a\nb"},
      {"[]", "[]", "[]"},
      {"{}", "{}", "{}"},
      {R"({"b":[1,"x",null],"a":{"k":false}})", R"({'b': [1, 'x', None], 'a': {'k': False}})",
       R"({'b': [1, 'x', None], 'a': {'k': False}})"},
  };
  for (const auto& c : cases) {
    ordered_json j = ordered_json::parse(c.json);
    EXPECT_EQ(pyprint::repr(j), c.repr) << c.json;
    EXPECT_EQ(pyprint::str(j), c.str) << c.json;
  }
}

TEST(PyPrint, DeepNestingNeedsNoStack) {
  // Far deeper than a thread's stack would allow one call per level.
  constexpr int depth = 200000;
  const std::string text = std::string(depth, '[') + std::string(depth, ']');
  ordered_json j = ordered_json::parse(text);  // the reader and the destructor keep their own stacks
  EXPECT_EQ(pyprint::repr(j), text);
}

TEST(PyPrint, ValuesFromJsonPrintTheSameAsTheJson) {
  ordered_json j = ordered_json::parse(R"({"n":[1,2.5,1e15],"s":"q","t":true,"z":null})");
  EXPECT_EQ(pyprint::repr(pyprint::from_json(j)), pyprint::repr(j));
}
