#include <gtest/gtest.h>

#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(GrammarWake, StripWakeTable) {
  const Case cases[] = {
      {"", ""},
      {"Vantorix", ""},
      {"VANTORIX", ""},
      {"hey vantorix, youtube kholo", "youtube kholo"},
      {"ok vanto: time kya hai", "time kya hai"},
      {"vanto-bhai, chrome kholo", "chrome kholo"},
      {"vantorix vantorix open chrome", "open chrome"},
      {"hey ostrel bro, chrome kholo", "chrome kholo"},
      {"suno yaar... chrome kholo", "chrome kholo"},
      // Chatter in front of the name goes; chatter behind it stays.
      {"arre bhai vantorix sun, gaana bajao", "sun, gaana bajao"},
      {"bhai ko message bhejo", "bhai ko message bhejo"},
      {"sun ke batao", "sun ke batao"},
      {"are you there", "you there"},
      {"chalo ok, bye", "bye"},
      {"okay", ""},
      {"youtube kholo vantorix", "youtube kholo vantorix"},
      {"Vantorixbhai chrome", "Vantorixbhai chrome"},
      {"  jaa ke  dekho  ", "dekho"},
  };
  for (const Case& c : cases) EXPECT_EQ(_strip_wake(c.in), c.out) << "input: " << c.in;
}

TEST(GrammarWake, CleanNameTable) {
  const Case cases[] = {
      {"Tarun ko", "Tarun"},
      {"bhai Tarun ko bhi", "Tarun"},
      {"  arre   Meena   ki  ", "Meena"},
      {"Tarun kobhi", "Tarun"},
      {"Nirav KO", "Nirav"},
      {"Bhai ko", "Bhai"},
      {"Tarun ka ko", "Tarun ka"},
      {"yaar", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(_clean_name(c.in), c.out) << "input: " << c.in;
}

}  // namespace
}  // namespace agent
