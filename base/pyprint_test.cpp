/*
 * Checks printing and integer reading in pyprint against fixed expected texts. JSON is parsed from
 * literals, then sent through repr(), str(), from_json() or int_of(). Tables hold the cases, and a
 * failed check in most of them also prints the JSON input, so the row can be found.
 */
#include "base/pyprint.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using nlohmann::ordered_json;

TEST(PyPrint, JsonValuesAsPythonWritesThem) {
  struct Case {
    const char* json;
    const char* repr;
    const char* str;
  };
  // The numbers sit at the edges of the notation: 1e15 is where the JSON writer turns to an
  // exponent, 1e16 and 0.00001 are where Python does. 18446744073709551615 is the largest unsigned
  // 64-bit number, beyond the signed range. "b" before "a" shows that keys are not sorted. The
  // repr and str columns differ only for texts.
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
  // Nested empty lists print exactly as they are written, so the input is also the expected
  // output.
  const std::string text = std::string(depth, '[') + std::string(depth, ']');
  ordered_json j = ordered_json::parse(text);  // the reader and the destructor keep their own stacks
  EXPECT_EQ(pyprint::repr(j), text);
}

TEST(PyPrint, ValuesFromJsonPrintTheSameAsTheJson) {
  ordered_json j = ordered_json::parse(R"({"n":[1,2.5,1e15],"s":"q","t":true,"z":null})");
  // Compares the recursive printer with the walking one; 1e15 makes both go through the digit
  // shifting in float_repr().
  EXPECT_EQ(pyprint::repr(pyprint::from_json(j)), pyprint::repr(j));
}

TEST(PyPrint, IntOfReadsSettingsAsPythonsIntDoes) {
  struct Case {
    ordered_json in;
    long out;
  };
  // Floats on both sides of zero tell cutting toward zero from rounding down: -2.9 must give -2,
  // not -3.
  for (const Case& c : std::vector<Case>{{9222, 9222},
                                         {-3, -3},
                                         {2.9, 2},
                                         {-2.9, -2},
                                         {true, 1},
                                         {"  9333 ", 9333},
                                         {"+7", 7},
                                         {"-12", -12}})
    EXPECT_EQ(pyprint::int_of(c.in), c.out) << c.in.dump();
  struct Bad {
    ordered_json in;
    std::string what;
  };
  // The first four are texts that stol rejects or reads only in part; null and the array are
  // refused by type, with the other message.
  for (const Bad& b : std::vector<Bad>{{"", "invalid literal for int() with base 10: ''"},
                                       {"92a", "invalid literal for int() with base 10: '92a'"},
                                       {"0x10", "invalid literal for int() with base 10: '0x10'"},
                                       {"1 2", "invalid literal for int() with base 10: '1 2'"},
                                       {nullptr, "int() argument must be a string or a number"},
                                       {ordered_json::array(), "int() argument must be a string or a number"}}) {
    try {
      pyprint::int_of(b.in);
      // Reached only when int_of() returned, which would otherwise pass unnoticed.
      ADD_FAILURE() << b.in.dump() << " was read";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), b.what);
    }
  }
}
