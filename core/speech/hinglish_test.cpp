#include "core/speech/hinglish.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace {

bool holds_devanagari(const std::string& s) {
  for (char32_t c : text::to_u32(s))
    if (c >= 0x0900 && c <= 0x097F) return true;
  return false;
}

}  // namespace

TEST(Hinglish, WorkedWords) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"क", "k"},
      {"द", "the"},
      {"नमस्ते", "namaste"},
      {"कमला", "kamla"},
      {"करना", "karna"},
      {"नमक", "namak"},
      {"नहीं", "nahin"},
      {"संभव", "sambhav"},
      {"हिंदी", "hindi"},
      {"हाँ", "han"},
      {"लड़का", "larka"},
      {"ज़्यादा", "zyada"},
      {"हुआ", "huaa"},
      {"अच्छा", "achchha"},
      {"दुःख", "dukh"},
      {"फ़ोन", "phone"},
      {"फ़ोनकॉल", "fonkol"},
      {"ओपनकर", "open kar"},
      {"१०:३०", "10:30"},
      {"WhatsApp पर मैसेज भेजो", "WhatsApp par message bhejo"},
      {"व्हाट्सऐप खोलो।", "whatsapp kholo."},
      {"ओके।", "ok."},
      {"  मम्मी   को\tकॉल  करो ", "mummy ko call karo"},
      {"क\u093C", "q"},          // consonant and the separate nukta sign
      {"\u0958", ""},            // the precomposed letter is in no table
      {"a \u0958 b", "a b"},     // a word that vanishes leaves one space
      {"\u093Fक", "k"},          // a sign at the start of a word is dropped
      {"कि\u093F", "ki"},        // a second sign after a consonant is dropped
  };
  for (const auto& c : cases) {
    std::string got = hinglish::to_roman(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_FALSE(holds_devanagari(got)) << c.in;
  }
}

TEST(Hinglish, TextsWithoutDevanagariPassUntouched) {
  for (const char* t : {"", "open  chrome ", "\u0645\u0631\u062D\u0628\u0627", "hello\u200Bthere"})
    EXPECT_EQ(hinglish::to_roman(t), t);
  // A danda alone is Devanagari enough, and turns into a full stop.
  EXPECT_EQ(hinglish::to_roman("ok\u0964 \u0965"), "ok. .");
  // Unicode white space folds too, zero-width characters stay.
  EXPECT_EQ(hinglish::to_roman("\u3000क\u00A0\u001Cख\u200D"), "k kh\u200D");
}

