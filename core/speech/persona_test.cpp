/*
 * Exercises the stored mode, the spoken switches and the reply decoration against the real
 * persona.json in the memory folder. The tests share that file, so each one removes it first and
 * does not depend on what an earlier one stored. Random lines are checked by membership and by
 * their joins, not by an expected sequence.
 */
#include "core/speech/persona.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/text.h"

#include "settings/paths.h"
#include "base/json_io.h"

namespace fs = std::filesystem;

TEST(Persona, StoredModeAndItsDefaults) {
  fs::remove(paths::memory("persona.json"));
  EXPECT_EQ(persona::mode(), "assistant");
  EXPECT_TRUE(persona::set_mode("  GirlFriend "));
  EXPECT_EQ(persona::mode(), "girlfriend");
  // Compares the whole object, which pins both the normalised spelling and the absence of other
  // keys.
  EXPECT_EQ(json_io::read_object(paths::memory("persona.json")), json({{"mode", "girlfriend"}}));
  EXPECT_FALSE(persona::set_mode("friend"));
  EXPECT_FALSE(persona::set_mode(""));
  EXPECT_EQ(persona::mode(), "girlfriend");
  // The temporary stream closes at the end of this statement, so the text is on disk before mode()
  // reads it.
  std::ofstream(paths::memory("persona.json")) << R"({"mode": "pirate"})";
  EXPECT_EQ(persona::mode(), "assistant");
  EXPECT_EQ(persona::confirm("girlfriend"),
            "Ohho, ab maza aayega! Playful mode on, jaan -- bolo, kya karun aapke liye?");
  EXPECT_EQ(persona::confirm("assistant"), "Okay, back to my professional self, sir.");
}

TEST(Persona, SpokenSwitches) {
  fs::remove(paths::memory("persona.json"));
  struct Case {
    const char* said;
    const char* mode;  // "" for no command
  };
  // The expected modes alternate from row to row, starting from the default "assistant". A phrase
  // that is recognised but not stored therefore fails on its own row, so keep the alternation when
  // adding rows.
  const Case cases[] = {
      {"gf mode on karo", "girlfriend"},
      {"girlfriend mode off", "assistant"},
      {"girl friend wala mode laga do", "girlfriend"},
      {"masti mode band karo", "assistant"},
      {"cute mode", "girlfriend"},
      {"normal mode", "assistant"},
      {"Masti Mode ON", "girlfriend"},
      {"professional mode chalu karo", "assistant"},
      {"open chrome", ""},
      {"please please please please please please please please gf mode on", ""},  // 11 words
  };
  for (const auto& c : cases) {
    auto said = persona::command(c.said);
    if (!*c.mode) {
      EXPECT_FALSE(said) << c.said;
      continue;
    }
    // ASSERT and not EXPECT, because the next check dereferences the optional.
    ASSERT_TRUE(said) << c.said;
    EXPECT_EQ(*said, persona::confirm(c.mode)) << c.said;
    EXPECT_EQ(persona::mode(), c.mode) << c.said;
  }
}

TEST(Persona, PromptBlockAndReplyDecoration) {
  fs::remove(paths::memory("persona.json"));
  EXPECT_EQ(persona::note(), "");
  // In the assistant mode even the outer spaces and "sir" must survive.
  EXPECT_EQ(persona::flair("  Opened Chrome, sir. "), "  Opened Chrome, sir. ");

  ASSERT_TRUE(persona::set_mode("girlfriend"));
  std::string block = persona::note("hindi", false);
  EXPECT_EQ(block.rfind("\n\nPERSONALITY MODE -- PLAYFUL PARTNER", 0), 0u);
  EXPECT_NE(block.find("(you are a man)"), std::string::npos);
  EXPECT_NE(persona::note().find("(you are a woman)"), std::string::npos);

  const std::set<std::string> english_open = {"Ooh, for you? Opening it right now, hero.",
                                              "You asked so sweetly, how could I say no?", "Anything for you, love."};
  persona::_seed(7);
  std::set<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    std::string r = persona::flair("Opened Chrome, sir.");
    // The leading space makes the search fail when no line was put in front. It also makes `cut`
    // the length of that line, which is then looked up in the set.
    auto cut = r.find(" Opened Chrome.");
    ASSERT_NE(cut, std::string::npos) << r;
    EXPECT_EQ(cut + std::string(" Opened Chrome.").size(), r.size()) << r;
    EXPECT_TRUE(english_open.count(r.substr(0, cut))) << r;
    seen.insert(r.substr(0, cut));
  }
  EXPECT_EQ(seen.size(), 3u);  // every line can come up

  EXPECT_EQ(persona::flair("Sorry, sir, that app is not installed."), "Sorry, that app is not installed.");
  // A capital "Sir" is not removed, and the reply is short and starts with no listed verb, so it
  // comes back as it was.
  EXPECT_EQ(persona::flair("Sir, that is done."), "Sir, that is done.");
  std::string sent = persona::flair("Sent the message to Mom, sir.");
  EXPECT_TRUE(text::endswith(sent, " Sent the message to Mom.")) << sent;
  // Sixty characters is the last length left plain; one more brings an "info" line, which is
  // joined by its own trailing space.
  const std::string sixty(60, 'x');
  EXPECT_EQ(persona::flair(sixty), sixty);
  std::string info = persona::flair(sixty + "y");
  EXPECT_TRUE(text::endswith(info, "-- " + sixty + "y")) << info;
  EXPECT_TRUE(text::endswith(persona::flair("Opened Chrome.", "klingon"), " Opened Chrome."));

  // A male voice gets the masculine verb forms.
  for (int i = 0; i < 30; ++i) {
    std::string r = persona::flair("Opened it.", "hinglish", false);
    EXPECT_EQ(r.find("deti hoon"), std::string::npos) << r;
    // The line is drawn at random, so the full text is compared just in the rounds where this one
    // comes up.
    if (r.rfind("Pakka", 0) == 0) {
      EXPECT_EQ(r, "Pakka khol doon? Meri kasam? Chalo, khol hi deta hoon! Opened it.");
    }
    std::string h = persona::flair("Opened it.", "hindi", false);
    EXPECT_EQ(h.find("\u0926\u0947\u0924\u0940 \u0939\u0942\u0901"), std::string::npos) << h;
  }
  // Leaves no playful mode behind for whatever runs next in the same folder.
  fs::remove(paths::memory("persona.json"));
}
