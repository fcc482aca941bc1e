#include <gtest/gtest.h>

#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

TEST(GrammarMedia, SongQueryTable) {
  const struct {
    const char* low;
    const char* query;
  } cases[] = {
      {"play rainy evening lofi on youtube", "rainy evening lofi"},
      {"open youtube and play rainy evening lofi", "rainy evening lofi"},
      {"youtube pe lo-fi chalao", "pe lo-fi"},
      {"kholo lo-fi beats", "lo-fi beats"},
      {"chala do rain sounds", "rain sounds"},
      {"put on jazz track", "jazz"},
      {"play 90's hits", "90's hits"},
      {"ostrel play karo monsoon melody!", "monsoon melody"},
      {"yt pe rock & roll songs laga do", "pe rock & roll"},
      {"you tube pe arijit ke gaane", "pe arijit"},
      {"vantorix gaana sunao", ""},
      {"mujhe koi badhiya sa gaana sunao", ""},
      {"youtube", ""},
      {"", ""},
      {"play तुम ही हो!", "तुम ही हो"},  // vowel signs are part of a word, not other characters
  };
  for (const auto& c : cases) EXPECT_EQ(_song_query(c.low), c.query) << "input: " << c.low;
}

// Words are removed whole only: a play verb inside a word stays.
TEST(GrammarMedia, OnlyWholeWordsGo) {
  EXPECT_EQ(_song_query("sunday morning playlist"), "sunday morning playlist");
  EXPECT_EQ(_song_query("chat pe charcha"), "pe charcha");
}

}  // namespace
}  // namespace agent
