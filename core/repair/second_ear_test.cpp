// The second-ear decisions and the transcription instruction.
#include <gtest/gtest.h>

#include "core/agent/speech_face.h"
#include "core/repair/repair.h"

namespace repair {
namespace {

// Builds a doubt record. The decision reads only "text" and "why"; the numbers just give the
// record a realistic shape. Without a reason the "why" field is absent rather than empty, so that
// path is covered too.
json unsure(const std::string& text, std::optional<std::string> why = std::nullopt) {
  json u{{"logprob", -1.2}, {"no_speech", 0.1}, {"floor", -1.0}, {"quiet", 0.6}, {"text", text}};
  if (why) u["why"] = *why;
  return u;
}

TEST(SecondEar, WhichReadingsAreWorthASecondListening) {
  // With no hint words, these results rest on the command words alone.
  const Words none;
  EXPECT_TRUE(_wants_second_ear("send hi to mummy", json::object(), none));
  EXPECT_TRUE(_wants_second_ear("massage papa ko", json::object(), none));
  // "open" is in the wider command list but not in the narrower one asked of clear readings, so
  // this is not listened to again.
  EXPECT_FALSE(_wants_second_ear("open youtube", json::object(), none));
  EXPECT_FALSE(_wants_second_ear("__QUOTA__", json::object(), none));
  EXPECT_FALSE(_wants_second_ear("", json::object(), none));
  // An unclear reading is judged by its doubt record.
  EXPECT_TRUE(_wants_second_ear("__UNCLEAR__", unsure("kholo insta"), none));
  EXPECT_FALSE(_wants_second_ear("__UNCLEAR__", unsure("hmm"), none));
}

TEST(SecondEar, UnclearReadings) {
  // Mixed case on purpose: hint words are lowered before they are compared with the reading.
  const Words vocab = {"WhatsApp", "Mummy", "Raj"};
  struct Case {
    json rec;
    bool want;
  };
  // "whatsap" shares seven letters with "whatsapp", so its ratio is 2 * 7 / 15 = 0.93, well over
  // 0.75. The three "call papa" records differ only in their reason, which shows that the reason
  // can overrule a command word. The last records have no usable text and must come out false
  // without throwing.
  const std::vector<Case> cases = {
      {unsure("whatsap"), true},                     // close to a hint word
      {unsure("mumy"), true},
      {unsure("kholo insta"), true},                 // a command word
      {unsure("raj"), false},                        // hint words under four letters never count
      {unsure("ok"), false},
      {unsure("Thank you."), false},                 // a noise phrase
      {unsure("Transcribed by someone"), false},
      {unsure("visit site dot com call"), true},     // no ".com", so on to the command words
      {unsure("see you at site.com"), false},
      {unsure("call papa", "Whisper looped on itself (compression 3.1)"), true},
      {unsure("call papa", "heard another script (arabic) -- treated as noise"), false},
      {unsure("call papa", "Whisper repeated the same phrase (hallucination)"), false},
      {unsure(""), false},
      {json::object(), false},
      {json("not a record"), false},
      {json{{"text", nullptr}}, false},
  };
  // The record is printed on failure because the cases carry no names.
  for (const Case& c : cases) EXPECT_EQ(_unclear_worth(c.rec, vocab), c.want) << c.rec.dump();
}

TEST(SecondEar, CleaningTheSecondReading) {
  const Words vocab = {"Ravi", "Mummy"};
  // Each pair is a raw reading and its cleaned form, where empty means rejected. "Ravi ko call"
  // survives because it holds words beyond the hint, unlike "Ravi Mummy". The last two show the
  // length rule: a two-word reading with "subscribe" is noise, a thirteen-word one is speech.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"[Music]\"", ""},
      {"(noise).", ""},
      {"no speech.", ""},
      {"  Call papa.  ", "Call papa"},
      {"'papa ko call karo'", "papa ko call karo"},
      {"call papa\u0964", "call papa"},
      {"a", ""},
      {"Thank you.", ""},
      {"Ravi Mummy", ""},                // only hint words: an echo of the hint
      {"Ravi ko call", "Ravi ko call"},
      {"مرحبا", ""},                      // another script
      {"bye bye bye bye bye", ""},        // a repeated phrase
      {"subscribe karo", ""},
      {"please open the app and subscribe to the channel of my friend today", "please open the app and subscribe to the channel of my friend today"},
  };
  for (const auto& [raw, want] : cases) EXPECT_EQ(_clean_second(raw, vocab), want) << raw;
}

TEST(SecondEar, DevanagariIsRomanisedBySpeechsTransliterator) {
  // Replaces the speech functions for this test only, so the result does not depend on the real
  // transliterator.
  seams::Scoped<seams::Speech> speech(seams::speech);
  // The fake's answer ends in a full stop and the expected text does not, which proves that
  // trailing marks are cut after romanising.
  speech->to_roman = [](std::string_view) { return std::string("papa ko call karo."); };
  EXPECT_EQ(_clean_second("पापा को कॉल करो", {}), "papa ko call karo");
}

TEST(SecondEar, WhenTheSecondReadingMayReplaceTheFirst) {
  EXPECT_TRUE(_second_fits("__UNCLEAR__", "anything at all here"));
  // Heard words, words in the second reading, and whether it fits. The pairs sit on both sides of
  // the limits: one heard word allows max(2, 5) = 5, so five passes and six fails; ten allow
  // max(20, 14) = 20; and four against ten fails because 2 * 4 is under 10.
  const std::vector<std::tuple<int, int, bool>> cases = {
      {3, 8, false}, {3, 7, true}, {3, 1, false}, {3, 2, true}, {1, 5, true}, {1, 6, false}, {10, 20, true},
      {10, 21, false}, {10, 4, false},
  };
  // Only the number of words counts, so any text with n words will do.
  auto words = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " w" : "w");
    return s;
  };
  for (const auto& [a, b, want] : cases) EXPECT_EQ(_second_fits(words(a), words(b)), want) << a << " vs " << b;
}

TEST(SecondEar, TheInstruction) {
  // The instruction without hint words, reused below as the expected beginning of the longer one.
  std::string bare = _gemini_stt_prompt({});
  EXPECT_TRUE(bare.ends_with("If it is silent or unclear, output nothing.")) << bare;
  // The hint sentence starts on a new line, so the absence of a line break shows that none was
  // added.
  EXPECT_EQ(bare.find('\n'), std::string::npos);
  EXPECT_NE(bare.find("('open example.com', never 'openexample.com')"), std::string::npos);
  // Building the expected text from the bare one checks that hints are only appended, in the given
  // order and spelling.
  EXPECT_EQ(_gemini_stt_prompt({"Ravi", "example.com"}),
            bare + "\nThese names/domains may appear -- if a word sounds like one of them, write it EXACTLY like "
                   "this: Ravi, example.com");
}

}  // namespace
}  // namespace repair
