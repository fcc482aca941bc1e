#include <gtest/gtest.h>

#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

TEST(GrammarChecks, JunkMessageTable) {
  const struct {
    const char* msg;
    bool junk;
  } cases[] = {
      {"", true},
      {"...", true},
      {"bhejo", true},
      {"message bhej do na", true},
      {"hello", false},
      {"ok", false},
      {"the end", false},
      {"main kal aaunga", false},
      {"youtube kholo", true},
      {"kholo youtube", true},
      {"open chrome", true},
      {"next time milte hain", true},
      {"band kar do", true},
      {"camera band karo", true},
      {"camera band kar do", true},
      {"gaana bajao", true},
      {"song stop karo", true},
      {"is the app open", true},
      {"app kaisa hai", false},
      {"skip", true},
      {"stop", true},
      {"ruk", true},
      {"please play the song that we heard at the party yesterday", false},
      {"message bhej do na please kar do", true},
      {"YouTube KHOLO", true},  // the shape tests ignore case
  };
  for (const auto& c : cases) EXPECT_EQ(_is_junk_message(c.msg), c.junk) << "message: " << c.msg;
}

TEST(GrammarChecks, WordRunsAsThePatternFindsThem) {
  using V = std::vector<std::string>;
  const std::pair<const char*, V> cases[] = {
      {"", {}},
      {"  ", {}},
      {"don't stop_me-now!!", {"don't", "stop_me", "now"}},
      {"'quoted' 42x", {"'quoted'", "42x"}},
      {"tab\there", {"tab", "here"}},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(_word_runs(in), want) << in;
  // Other text goes to the pattern itself.
  for (const char* in : {"नमस्ते जी ok", "café's menu"})
    EXPECT_EQ(_word_runs(in), re::Pattern(R"([\w']+)").findall(in)) << in;
}

TEST(GrammarChecks, ChatNameTable) {
  const struct {
    const char* in;
    const char* name;
  } cases[] = {
      {"", ""},
      {"Tarun ki chat kholo", "Tarun"},
      {"Tarun ka chat open karo", "Tarun"},
      {"Open Tarun Chat", "Tarun"},
      {"open chat with Tanvi", "Tanvi"},
      {"Nirav ke messages padho", "Nirav"},
      {"mummy se baat", "mummy"},
      {"open family group chat", "family group"},
      {"Tarun!!! ki chat kholo", "Tarun"},
      {"Meena's chat open karo", "Meena's"},
      {"Tarun & Meena chat kholo", "Tarun & Meena"},
      {"Tarun-Meena ki chat", "Tarun-Meena"},
      {"naya message kisne bheja", "bheja"},
      {"latest video dikhao", ""},
      {"Tarun ka status dikhao", ""},
      {"kholo", ""},
      {"A chat kholo", ""},
      {"open chat with my very long named office colleagues group", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_chat_name(c.in), c.name) << "input: " << c.in;
}

}  // namespace
}  // namespace agent
