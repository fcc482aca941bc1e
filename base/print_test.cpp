#include "base/print.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(Print, RedactHidesKeysAndBearerTokens) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"401 for key gsk_abcdefghijklmnopqrstuvwx", "401 for key ***"},
      {"key=AIzaSyA1234567890abcdefghijkl&x=1", "key=***&x=1"},
      {"Authorization: Bearer abc.def", "Authorization: Bearer ***"},
      {"plain words stay as they are", "plain words stay as they are"},
      {"status 429: Rate limit reached for model llama-3.1-8b", "status 429: Rate limit reached for model llama-3.1-8b"},
  };
  for (const auto& c : cases) EXPECT_EQ(print::redact(c.in), c.out) << c.in;
}

TEST(Print, TaggedCutsByCharactersNotBytes) {
  testing::internal::CaptureStdout();
  print::tagged("webview", "नमस्ते दुनिया", 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[webview] नमस\n");
  EXPECT_EQ(print::describe(std::runtime_error("boom")), "runtime_error: boom");
}

namespace print_test {
struct BridgeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
}  // namespace print_test

TEST(Print, ReprNamesTheKindAndQuotesTheText) {
  EXPECT_EQ(print::python_form(print_test::BridgeError("offline: br-x is not connected")),
            "BridgeError('offline: br-x is not connected')");
  EXPECT_EQ(print::python_form(std::runtime_error("it's \"x\"\n")), "runtime_error('it\\'s \"x\"\\n')");
}
