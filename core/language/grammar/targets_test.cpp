#include <gtest/gtest.h>

#include <optional>

#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

using Opt = std::optional<std::string>;

TEST(GrammarTargets, AppTargetTable) {
  const struct {
    const char* orig;
    Opt app;
  } cases[] = {
      {"open chrome", "chrome"},
      {"chrome open karo", "chrome"},
      {"chrome khol do", "chrome"},
      {"youtube kholo", "youtube"},
      {"mera whatsapp kholo please", "whatsapp"},
      {"pc mein chrome kholo", "chrome"},
      {"vantorix chrome kholo", "chrome"},
      {"open krome", "chrome"},
      {"notpad chalu karo", "notepad"},
      {"please open the setting", "settings"},
      {"Open Spotifi", "spotify"},
      {"launch settings app", "settings"},
      {"open the calculator app", "calculator"},
      {"whatsapp kholo aur message bhejo", "whatsapp"},  // one word beats two
      {"paint open notepad", "paint"},                   // then fewer characters
      {"xyz open abc", "abc"},                           // full tie: after the verb first
      {"open youtube and play music", "youtube and play music"},
      {"maine jo kharida tha wo amazon open karo", "jo tha amazon"},
      {"open", std::nullopt},
      {"kholo", std::nullopt},
      {"start", std::nullopt},
      {"open a", std::nullopt},
      {"youtube dikhao", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_app_target(c.orig), c.app) << "input: " << c.orig;
}

TEST(GrammarTargets, CleanAppTable) {
  EXPECT_EQ(_clean_app("  Chrome!!  "), "chrome");
  EXPECT_EQ(_clean_app("...notepad--"), "notepad");
  EXPECT_EQ(_clean_app("watsapp"), "whatsapp");
  EXPECT_EQ(_clean_app("the app"), "");
  EXPECT_EQ(_clean_app("Google+ & Co."), "google+ & co");
  EXPECT_EQ(_clean_app("setting wala"), "setting wala");  // mended only as a whole name
  // Every run of other characters, white space included, is one space, in ASCII text or not.
  EXPECT_EQ(_clean_app("  Visual\t\tStudio\x0b Code!! "), "visual studio code");
  EXPECT_EQ(_clean_app("notes\x7f\x01pad"), "notes pad");
  EXPECT_EQ(_clean_app("C++ / Go_lang"), "c++ go_lang");
  EXPECT_EQ(_clean_app("Café\t\t/ Chrome!"), "café chrome");
  EXPECT_EQ(_clean_app("व्हाट्सएप!!"), "व्हाट्सएप");  // vowel signs and the virama stay

  // The hand-made ASCII way and the patterns' way give the same text.
  static const re::Pattern others(R"([^\w\s&'.-])");
  const std::pair<const char*, const char*> runs[] = {
      {"a\t\tb!!c", "a b c"}, {"  x  ", " x "}, {"rock'n'roll & co.", "rock'n'roll & co."},
      {"a+b", "a b"},         {"", ""},         {"é!!\t x", "é x"},  {"जल!! \u00A0कल", "जल कल"},
  };
  for (const auto& [in, want] : runs) EXPECT_EQ(_blank_others(in, others, "&'.-"), want) << in;
}

TEST(GrammarTargets, ClickTargetTable) {
  const struct {
    const char* orig;
    Opt target;
  } cases[] = {
      {"login button pe click karo", "login button"},
      {"Login pe click karo", "Login"},
      {"second option pe click karo", "second option"},
      {"pehle wale pe tap karo", "pehle"},
      {"3 number pe click karo", "3 number"},
      {"Q&A button dabao", "Q&A button"},
      {"Wi-Fi pe tap karo", "Wi-Fi"},
      {"Sign in, please click", "Sign in"},
      {"left wale button pe click karo", "button"},
      {"right side wala option tap karo", "option"},
      {"press enter", "enter"},
      {"click karo", std::nullopt},
      {"uspe click karo", std::nullopt},
      {"ok pe click karo", std::nullopt},
      {"clicking the banner", std::nullopt},
      {"open settings", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_click_target(c.orig), c.target) << "input: " << c.orig;
}

}  // namespace
}  // namespace agent
