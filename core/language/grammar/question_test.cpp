#include <gtest/gtest.h>

#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

TEST(GrammarQuestion, OpeningWordsOrAFinalMarkWithAQuestionWord) {
  const std::pair<const char*, bool> cases[] = {
      {"kya tum mujhe sun sakte ho", false},
      {"amazon khol", false},
      {"what is the time", true},
      {"  Ok so How many phones are connected", true},
      {"kaun sa gaana chal raha hai", true},
      {"tell me the news", true},
      {"batao aaj kya hai", true},
      {"name the apps", true},
      {"whatsapp kholo?", false},
      {"aaj mausam kaisa hai?", false},  // kaisa is no question word of the final-mark test
      {"mausam kaise hai?", true},
      {"whatever you like", false},      // a whole word only
      {"", false},
      {"   ", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(_is_question(text), want) << text;
}

}  // namespace
}  // namespace agent
