/*
 * Checks the speech-to-text path by queuing scripted HTTP replies, calling hear and looking at the
 * returned text, the two records, the printed lines and the form that was sent. The filters are
 * also called directly with values on and just past their limits. Tests built on the Hear fixture
 * start with a key and a base URL pointing at the fake server. The records live for the process,
 * so tests plant a known value first where a leftover could hide a mistake.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "base/text.h"
#include "core/brains/brain_groq.h"
#include "core/brains/testing/brains_env.h"
#include "tests/fakes/whisper_fixtures.h"

namespace {

using fakes::Reply;
using fakes::ScriptedHttp;
using fakes::Segment;
using fakes::whisper_reply;

// The smallest size hear will post; FormFieldsAndSizes shows 7999 being turned away.
const std::string kWav = fakes::wav_of(8000);

class Hear : public brains::testing::BrainsTest {
 protected:
  void SetUp() override {
    // The base set-up runs before the settings made here. Settings are read afresh on every call,
    // so a test may change one between two calls.
    BrainsTest::SetUp();
    set("groq_key", "gsk_hearkey");
    set("groq_base_url", fake.base() + "/openai/v1");
  }
  // Queues one reply for one request. Tests that need two replies, an error reply or no request
  // call brain_groq::hear directly, by its full name because this member hides it.
  std::string hear(const json& reply, const std::vector<std::string>& vocab = {}) {
    fake.push(Reply::of(reply));
    return brain_groq::hear(kWav, vocab);
  }
  ScriptedHttp fake;
};

TEST_F(Hear, LowConfidenceEasyWordIsKeptButALoopIsDropped) {
  // Planted so that the emptied record below can only be the work of the call under test.
  brain_groq::_set_unsure(brain_groq::Unsure{-3, 0.9, -1.2, 0.6, "old", std::nullopt});
  // -2.0 is under the floor of -1.2 but above -2.2, and "Yes." reduces to the easy word "yes".
  EXPECT_EQ(hear(whisper_reply("Yes.", {{-2.0, 0.1, 1.0}})), "Yes.");
  EXPECT_FALSE(brain_groq::last_unsure());  // trusted: the record is emptied

  testing::internal::CaptureStdout();
  EXPECT_EQ(hear(whisper_reply("Yes.", {{-2.0, 0.1, 2.41}})), "__UNCLEAR__");
  std::string out = testing::internal::GetCapturedStdout();
  auto u = brain_groq::last_unsure();
  ASSERT_TRUE(u);
  // The ratio is 2.41, just over the limit of 2.4; the message rounds it to one decimal.
  EXPECT_EQ(u->why.value_or(""), "Whisper looped on itself (compression 2.4)");
  EXPECT_DOUBLE_EQ(u->logprob, -2.0);
  EXPECT_DOUBLE_EQ(u->floor, -1.2);
  EXPECT_EQ(u->text, "Yes.");
  EXPECT_NE(out.find("[whisper] khud ko dohraya -- compression=2.4 -> chhod diya"), std::string::npos);
}

TEST_F(Hear, DoubtTest) {
  struct Case {
    const char* text;
    Segment seg;
    bool unsure;
  };
  // Each segment gives log probability, no-speech probability and compression ratio, in that
  // order.
  const std::vector<Case> cases = {
      {"Yes.", {-2.3, 0.1, 1.0}, true},             // below the easy-word limit
      {"open the door", {-2.0, 0.1, 1.0}, true},    // not an easy word
      {"open the door", {-1.2, 0.6, 1.0}, false},   // exactly on both limits
      {"Yes.", {-2.0, 0.6, 1.0}, false},            // silence at the ceiling still allows it
      {"ok 2", {-2.0, 0.1, 1.0}, false},            // digits go, "ok" stays
      {"\xE0\xA4\xB9\xE0\xA4\xBE\xE0\xA4\x81", {-2.0, 0.1, 1.0}, true},  // Devanagari is never easy
      {"open the door", {0.0, 0.0, 2.4}, false},    // 2.4 is no loop
      {"open the door", {0.0, 0.0, 2.41}, true},
      {"open the door", {-0.3, 0.61, 1.0}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(brain_groq::_unsure(whisper_reply(c.text, {c.seg})), c.unsure) << c.text << " " << c.seg.avg_logprob;

  // No segments: never doubtful, and the record keeps what it held.
  brain_groq::_set_unsure(brain_groq::Unsure{-3, 0, 0, 0, "kept", std::nullopt});
  // No segments key and an empty list take the same early return, before the record is touched.
  EXPECT_FALSE(brain_groq::_unsure({{"text", "x"}}));
  EXPECT_FALSE(brain_groq::_unsure(whisper_reply("x", {})));
  EXPECT_EQ(brain_groq::last_unsure()->text, "kept");

  // A loop, then low confidence: the record has no reason any more.
  brain_groq::_unsure(whisper_reply("a", {{0, 0, 3.0}}));
  // -1.5 is under the floor and "b" is no easy word. The record is replaced whole, so the loop's
  // reason does not linger.
  brain_groq::_unsure(whisper_reply("b", {{-1.5, 0, 1.0}}));
  EXPECT_FALSE(brain_groq::last_unsure()->why);
  EXPECT_EQ(brain_groq::last_unsure()->text, "b");
}

TEST_F(Hear, ThresholdSettings) {
  settings({{"stt_confidence_floor", 0}});
  EXPECT_TRUE(brain_groq::_unsure(whisper_reply("open it", {{-1.3, 0, 1}})));  // 0 means -1.2
  settings({{"stt_confidence_floor", -2.5}});
  // -2.4 is above the lowered floor, so this ordinary phrase passes without needing the exemption.
  EXPECT_FALSE(brain_groq::_unsure(whisper_reply("open it", {{-2.4, 0, 1}})));
  // The easy-word limit stays at -2.2 whatever the floor is, so with a floor of -2.5 the exemption
  // can no longer apply.
  EXPECT_TRUE(brain_groq::_unsure(whisper_reply("yes", {{-2.6, 0, 1}})));

  // Not a number: the default, and one line the first time only.
  set("stt_silence_ceiling", "loud");
  testing::internal::CaptureStdout();
  // 0.61 and 0.59 sit on either side of the default ceiling of 0.6, which shows that the default
  // is in use.
  EXPECT_TRUE(brain_groq::_unsure(whisper_reply("open it", {{0, 0.61, 1}})));
  EXPECT_FALSE(brain_groq::_unsure(whisper_reply("open it", {{0, 0.59, 1}})));
  std::string out = testing::internal::GetCapturedStdout();
  // The warning must be the very first output, since thresholds are read before the verdict is
  // printed. Its flag lasts for the process, so an earlier test with a bad ceiling would use it up
  // and break this check.
  EXPECT_EQ(out.find("[whisper] stt_silence_ceiling is not a number"), 0u) << out;
  EXPECT_EQ(out.find("[whisper] stt_silence", 1), std::string::npos);
}

TEST_F(Hear, FormFieldsAndSizes) {
  EXPECT_EQ(brain_groq::hear(fakes::wav_of(7999)), "");
  // The short clip must not reach the network.
  EXPECT_EQ(fake.count(), 0u);

  EXPECT_EQ(hear(whisper_reply("call mom")), "call mom");
  auto r = fake.requests().at(0);
  EXPECT_EQ(r.path, "/openai/v1/audio/transcriptions");
  EXPECT_EQ(r.header("Content-Type").value_or("").rfind("multipart/form-data; boundary=----ostrel", 0), 0u);
  // Neither language nor prompt is sent when both are unset, and the file comes last.
  EXPECT_EQ(r.form_names(), (std::vector<std::string>{"model", "response_format", "temperature", "file"}));
  EXPECT_EQ(r.form_field("model").value_or(""), "whisper-large-v3-turbo");
  EXPECT_EQ(r.form_field("response_format").value_or(""), "verbose_json");
  EXPECT_EQ(r.form_field("temperature").value_or(""), "0");
  EXPECT_EQ(r.form_field("file").value_or(""), kWav);
  EXPECT_NE(r.body.find("name=\"file\"; filename=\"speech.wav\"\r\nContent-Type: audio/wav\r\n"), std::string::npos);

  set("groq_stt_language", "en");
  hear(whisper_reply("call mom"), {"  ", ""});
  r = fake.requests().at(1);
  EXPECT_EQ(r.form_names(), (std::vector<std::string>{"model", "response_format", "temperature", "language", "prompt", "file"}));
  // The fallback "?" tells a field that was not sent from one sent empty; blank vocabulary entries
  // must give the latter.
  EXPECT_EQ(r.form_field("prompt").value_or("?"), "");

  // Each body has a boundary of its own.
  auto [b1, t1] = brain_groq::_multipart({}, "f", "x");
  auto [b2, t2] = brain_groq::_multipart({}, "f", "x");
  EXPECT_NE(t1, t2);
  // The boundary adds 32 hexadecimal digits to the fixed prefix.
  EXPECT_EQ(t1.size(), std::string("multipart/form-data; boundary=----ostrel").size() + 32);
}

TEST_F(Hear, ArabicScriptIsAskedAgainAsHindi) {
  const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
  // The first reply is in Arabic script and triggers the retry; the second, in Devanagari, is what
  // gets romanised.
  fake.push(Reply::of(whisper_reply(arabic, {Segment{}}, "urdu")));
  fake.push(Reply::of(whisper_reply("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",
                                    {Segment{}}, "hindi")));
  speech_face->to_roman = [](std::string_view) { return std::string("namaste"); };
  EXPECT_EQ(brain_groq::hear(kWav, {"mom"}), "namaste");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The language follows the prompt here because the retry appends it to the fields of the first
  // request.
  EXPECT_EQ(reqs[1].form_names(),
            (std::vector<std::string>{"model", "response_format", "temperature", "prompt", "language", "file"}));
  EXPECT_EQ(reqs[1].form_field("language").value_or(""), "hi");
  EXPECT_NE(reqs[0].header("Content-Type"), reqs[1].header("Content-Type"));
  // The raw record keeps the Devanagari as it came.
  EXPECT_EQ(brain_groq::last_raw().text.rfind("\xE0\xA4\xA8", 0), 0u);

  // Still Arabic after the retry: hear gives up instead of asking a third time.
  fake.push(Reply::of(whisper_reply(arabic)));
  fake.push(Reply::of(whisper_reply(arabic)));
  EXPECT_EQ(brain_groq::hear(kWav), "");
  EXPECT_EQ(brain_groq::last_unsure()->why.value_or(""), "heard another script (arabic) -- treated as noise");

  set("groq_stt_language", "hi");
  EXPECT_EQ(hear(whisper_reply(arabic)), "");
  // Two requests, two more, then a single one.
  EXPECT_EQ(fake.count(), 5u);  // no second request when a language is set

  set("groq_stt_language", "");
  EXPECT_EQ(hear(whisper_reply("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")), "");  // Cyrillic
  EXPECT_EQ(brain_groq::last_unsure()->why.value_or(""), "heard another script (other) -- treated as noise");
}

TEST_F(Hear, UnexpectedLanguage) {
  EXPECT_EQ(hear(whisper_reply("bonjour mon ami cher", {Segment{}}, "french")), "");
  EXPECT_EQ(brain_groq::last_unsure()->why.value_or(""), "heard french -- treated as noise");
  // Five words are past the limit of four, so the same foreign label no longer matters.
  EXPECT_EQ(hear(whisper_reply("bonjour mon ami tres cher", {Segment{}}, "french")), "bonjour mon ami tres cher");
  EXPECT_EQ(hear(whisper_reply("kya haal hai", {Segment{}}, " Hindi ")), "kya haal hai");
  // Trimming and lowering serve only the comparison; the record keeps the label as received.
  EXPECT_EQ(brain_groq::last_raw().lang, " Hindi ");
}

TEST_F(Hear, NoiseDomainsAndEchoes) {
  // "okay" is dropped as noise although it is also an easy word. The sentence with "subscribe" has
  // eleven words, one over the limit for the caption pattern.
  const std::vector<std::pair<std::string, std::string>> plain = {
      {"Thank you.", ""},
      {"okay", ""},
      {"Please like and share", ""},
      {"one two three four five six seven eight nine subscribe eleven", "one two three four five six seven eight nine subscribe eleven"},
      {"youtube.com", ""},
      {"maps.google.com", "maps.google.com"},
  };
  for (const auto& [t, want] : plain) EXPECT_EQ(hear(whisper_reply(t)), want) << t;

  // The final dot is stripped before the domain test, the vocabulary names the domain, and -0.2 is
  // confident enough for the echo test.
  EXPECT_EQ(hear(whisper_reply("Youtube.com.", {{-0.2, 0.0, 1.0}}), {"youtube.com"}), "Youtube.com.");
  // -1.0 lies between the two limits: above the floor of -1.2, so not unclear, but below the -0.9
  // that an exact vocabulary match needs.
  EXPECT_EQ(hear(whisper_reply("Youtube.com.", {{-1.0, 0.0, 1.0}}), {"youtube.com"}), "");  // echo, not confident
  EXPECT_EQ(hear(whisper_reply("www.youtube.com", {{-0.2, 0, 1}}), {"open youtube.com"}), "www.youtube.com");

  // Only words of the hint, matching no entry: an echo.
  EXPECT_EQ(hear(whisper_reply("Rahul Priya"), {"Rahul", "Priya"}), "");
}

TEST_F(Hear, LoopedPhraseAndFailures) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(hear(whisper_reply("ok ok ok ok ok")), "__UNCLEAR__");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(brain_groq::last_unsure()->why.value_or(""), "Whisper repeated the same phrase (hallucination)");
  EXPECT_NE(out.find("[whisper] wahi tukda baar-baar -> chhod diya: 'ok ok ok ok ok'"), std::string::npos);

  // Empty text skips the doubt and repetition tests, yet the raw record is still overwritten, here
  // with an empty text.
  EXPECT_EQ(hear(whisper_reply("", {Segment{}})), "");
  EXPECT_EQ(brain_groq::last_raw().text, "");

  brain_groq::_set_raw({"before", "en"});
  fake.push(Reply::text(429, "slow down"));
  EXPECT_THROW(brain_groq::hear(kWav), brains::QuotaError);
  // The quota error is thrown while posting, before any record is written.
  EXPECT_EQ(brain_groq::last_raw().text, "before");

  set("groq_key", "");
  EXPECT_THROW(brain_groq::hear(kWav), std::runtime_error);
}

TEST(HearFilters, Repeats) {
  // "two plus two ..." has 3 math words in 7, since "two" is not in the table, so the exemption
  // fails and the tripled "two plus" is found. The last two letter rows give 3 of 8 (0.375) and 4
  // of 10 (0.4), around the limit of 0.4.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"ok ok ok ok", false},
      {"ok ok ok ok ok", true},
      {"open the app open the app open the app", true},
      {"open the app open the app now please", false},
      {"2 plus 2 plus 2 plus 2", false},
      {"two plus two plus two plus two", true},
      {"a b c a b c a b", true},
      {"a b c d a b c d a b", false},
      {"don't stop don't stop me now", false},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(brain_groq::_repeats(t), want) << t;
}

TEST(HearFilters, ConfidentAndEcho) {
  EXPECT_TRUE(brain_groq::_confident(whisper_reply("x", {{-0.9, 0.35, 1}})));
  EXPECT_FALSE(brain_groq::_confident(whisper_reply("x", {{-0.91, 0.1, 1}})));
  EXPECT_FALSE(brain_groq::_confident(whisper_reply("x", {{-0.1, 0.36, 1}})));
  EXPECT_FALSE(brain_groq::_confident(whisper_reply("x", {})));
  EXPECT_FALSE(brain_groq::_confident(nullptr));
  // The segment is an array, so measure throws; the answer must be false, not an exception.
  EXPECT_FALSE(brain_groq::_confident({{"segments", json::array({json::array()})}}));

  json sure = whisper_reply("x", {{-0.1, 0.0, 1}});
  json unsure = whisper_reply("x", {{-1.5, 0.0, 1}});
  // All nine words are in the prompt, but more than eight are never taken for an echo.
  EXPECT_FALSE(brain_groq::_echoes_prompt("a b c d e f g h i", "a b c d e f g h i"));
  EXPECT_FALSE(brain_groq::_echoes_prompt("rahul x", "rahul priya"));
  EXPECT_FALSE(brain_groq::_echoes_prompt("rahul", ""));
  EXPECT_TRUE(brain_groq::_echoes_prompt("Hello, World!", "hello world"));
  EXPECT_FALSE(brain_groq::_echoes_prompt("Rahul Kumar", "Rahul Kumar Priya", {"Rahul Kumar"}, sure));
  EXPECT_TRUE(brain_groq::_echoes_prompt("Rahul Kumar", "Rahul Kumar Priya", {"Rahul Kumar"}, unsure));
  // With no data passed the reply cannot be confident, so even an exact entry counts as an echo.
  EXPECT_TRUE(brain_groq::_echoes_prompt("Rahul Kumar", "Rahul Kumar Priya", {"Rahul Kumar"}));
  EXPECT_FALSE(brain_groq::_echoes_prompt("rahul", "rahul kumar", {"Rahul Kumar"}, sure));
  // Two letters are too few to stand for "Ra Kumar", so high confidence does not help.
  EXPECT_TRUE(brain_groq::_echoes_prompt("ra", "ra kumar", {"Ra Kumar"}, sure));

  EXPECT_EQ(brain_groq::_normal_words("Rahul's mom-in-law"),
            (std::vector<std::string>{"rahul", "s", "mom", "in", "law"}));
  EXPECT_EQ(brain_groq::_hint({" a ", "", "  ", "b c"}), "a b c");
  // 200 names joined by spaces come to 999 characters, which are cut to 600.
  EXPECT_EQ(text::len(brain_groq::_hint(std::vector<std::string>(200, "name"))), 600u);
}

}  // namespace
