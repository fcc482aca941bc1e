// Speech-to-text with the second ear, the recognition vocabulary, the audio brain and chat mode.
#include "base/json.h"
#include "core/loop/testing/loop_env.h"
#include "core/language/tables/prompts.h"
#include "tests/fakes/whisper_fixtures.h"

namespace {

using agent::Agent;
using agent::testing::LoopTest;
using fakes::gemini_call;
using fakes::gemini_error;
using fakes::gemini_text;

const std::string WAV = fakes::wav_of(8000);

// ---------------------------------------------------------------- transcription

TEST_F(LoopTest, GroqHearsFirstAndGeminiOnlyWithoutIt) {
  fakes::ScriptedHttp groq;
  set("groq_base_url", groq.base());
  set("groq_api_key", "gsk_test_key_000000000000");
  keys("AIza-main-key-000000");
  Agent a;
  EXPECT_EQ(a.transcribe(fakes::wav_of(7999)), "");
  EXPECT_EQ(groq.count(), 0u);

  groq.push(fakes::Reply::of(fakes::whisper_reply("open notepad")));
  Agent::Heard h = a.hear(WAV);
  EXPECT_EQ(h.text, "open notepad");
  EXPECT_EQ(h.stt, "groq whisper-large-v3-turbo");
  EXPECT_EQ(gem.count(), 0u);

  // Groq refusing for quota: Gemini's primary model hears it.
  groq.push(fakes::groq_error(429, "Rate limit reached, tokens per day"));
  gem.push(gemini_text("  \"open youtube\"  "));
  EXPECT_EQ(a.transcribe(WAV), "open youtube");
  EXPECT_EQ(a.last_stt(), "gemini gemini-flash-lite-latest");
  auto reqs = gem.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_TRUE(reqs[0].has_audio());
  EXPECT_EQ(reqs[0].body["contents"][0]["parts"][0]["inlineData"]["mimeType"], "audio/wav");
  EXPECT_NE(reqs[0].all_text().find("WhatsApp, YouTube"), std::string::npos);
}

TEST_F(LoopTest, GeminiTranscriptionOrderAndMarkers) {
  keys("AIza-main-key-000000", "AIza-second-key-0000");
  Agent a;
  // Model-major: primary on both keys, then the fallback model.
  gem.push("gemini-flash-lite-latest", gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
  gem.push("gemini-flash-lite-latest", gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
  gem.push("gemini-flash-latest", gemini_text("call mom"));
  EXPECT_EQ(a.transcribe(WAV), "call mom");
  EXPECT_EQ(a.last_stt(), "gemini gemini-flash-latest");
  auto reqs = gem.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1].key, "AIza-second-key-0000");
  EXPECT_EQ(reqs[2].model, "gemini-flash-latest");
  EXPECT_EQ(reqs[2].key, "AIza-main-key-000000");

  gem.fallback(gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
  EXPECT_EQ(a.transcribe(WAV), "__QUOTA__");
  gem.fallback(gemini_error(504, "DEADLINE_EXCEEDED", "deadline, 429"));
  EXPECT_EQ(a.transcribe(WAV), "");
  // An answer without text ends the transcription.
  size_t before = gem.count();
  gem.push(fakes::gemini_empty());
  EXPECT_EQ(a.transcribe(WAV), "");
  EXPECT_EQ(gem.count(), before + 1);
}

TEST_F(LoopTest, NoRecogniserGivesNothing) {
  Agent a;
  EXPECT_EQ(a.transcribe(WAV), "");
  EXPECT_EQ(a.last_stt(), "?");
  EXPECT_EQ(gem.count(), 0u);
}

TEST_F(LoopTest, TheSecondEar) {
  fakes::ScriptedHttp groq;
  set("groq_base_url", groq.base());
  set("groq_api_key", "gsk_test_key_000000000000");
  keys("AIza-main-key-000000");
  std::vector<std::string> second = {"send a message to my brother now"};
  agent::SECOND_EAR_FN = [&](const std::string&, const std::vector<std::string>&) {
    std::string s = second.front();
    second.erase(second.begin());
    return s;
  };
  Agent a;
  struct Case {
    const char* groq;
    const char* second;
    const char* result;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"send a message to my bro", "send a message to my brother now", "send a message to my brother now"},
           {"send a message to my bro", "one two three four five six seven eight nine ten eleven twelve thirteen",
            "send a message to my bro"},
           {"send a message to my bro", "send", "send a message to my bro"},
           {"open notepad", "unused", "open notepad"},
       }) {
    second = {c.second};
    groq.push(fakes::Reply::of(fakes::whisper_reply(c.groq)));
    EXPECT_EQ(a.transcribe(WAV), c.result) << c.second;
  }
  EXPECT_TRUE(traced("    ### SECOND EAR (0.0s): groq 'send a message to my bro' -> gemini 'send a message to my "
                     "brother now'"))
      << testing::PrintToString(trace());
  // The used reading names both recognisers.
  second = {"call amit"};
  groq.push(fakes::Reply::of(fakes::whisper_reply("call amith")));
  EXPECT_EQ(a.transcribe(WAV), "call amit");
  EXPECT_EQ(a.last_stt(), "groq+gemini (2nd ear)");

  // Switched off by the boolean false only.
  set("second_ear", "false");
  second = {"call amit"};
  groq.push(fakes::Reply::of(fakes::whisper_reply("call amith")));
  EXPECT_EQ(a.transcribe(WAV), "call amit");
}

TEST_F(LoopTest, TheSecondEarThroughGeminiWaitsOnlyItsTime) {
  fakes::ScriptedHttp groq;
  set("groq_base_url", groq.base());
  set("groq_api_key", "gsk_test_key_000000000000");
  keys("AIza-main-key-000000");
  set("second_ear_wait", "0.3");
  Agent a;
  gem.push(gemini_text("call amit"));
  groq.push(fakes::Reply::of(fakes::whisper_reply("call amith")));
  EXPECT_EQ(a.transcribe(WAV), "call amit");
  EXPECT_EQ(gem.requests().at(0).model, "gemini-flash-lite-latest");

  gem.push(fakes::slow(gemini_text("call amit"), std::chrono::milliseconds(1500)));
  groq.push(fakes::Reply::of(fakes::whisper_reply("call amith")));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(a.transcribe(WAV), "call amith");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1400));
  bool line = false;
  for (const auto& l : trace())
    line |= l.find("-> kept groq (error SecondEarTimeout: second ear took longer than 0s)") != std::string::npos;
  EXPECT_TRUE(line) << testing::PrintToString(trace());
}

// ---------------------------------------------------------------- vocabulary

TEST_F(LoopTest, Vocabulary) {
  EXPECT_EQ(Agent::vocabulary(), (std::vector<std::string>{"WhatsApp", "YouTube", "Instagram", "Facebook", "Chrome",
                                                           "Notepad", "Telegram", "Spotify", "Gmail"}));
  auto book = std::make_shared<agent::BookInMemory>(std::vector<std::string>{"Amit Sharma"});
  book->add("papa", "+919876543210");
  agent::set_contacts(book);
  settings(R"({"contacts": {"amit sharma": "+91", "Neha": "+92"}, "sites": {"a": 1},
      "stt_words": [" Zoom ", "x123456789x123456789x123456789x123456789", "x123456789x123456789x123456789x1234567890"]})");
  EXPECT_EQ(Agent::vocabulary(), (std::vector<std::string>{"Amit Sharma", "+919876543210", "Neha", "Zoom",
                                                           "x123456789x123456789x123456789x123456789"}));
  settings(R"({"stt_words": []})");
  EXPECT_EQ(Agent::vocabulary().size(), 2u);  // the book alone
}

// ---------------------------------------------------------------- audio brain

TEST_F(LoopTest, TheAudioBrainHearsOnlyItsOwnTurnOnce) {
  keys("AIza-main-key-000000");
  bind("open_website", [](const json&) { return std::string("Opening YouTube."); });
  Agent a;
  gem.push("gemini-flash-lite-latest", gemini_text("youtube kholo"));
  ASSERT_EQ(a.transcribe(WAV), "youtube kholo");

  // A typed command within 5 s: never with the older recording.
  gem.push(gemini_text("Here is the answer."));
  EXPECT_EQ(a.do_("open gmail"), "Here is the answer.");
  EXPECT_FALSE(gem.requests().back().has_audio());

  gem.push(gemini_text("youtube kholo"));
  ASSERT_EQ(a.transcribe(WAV), "youtube kholo");
  gem.push(gemini_call("open_website", {{"site", "youtube"}}));
  EXPECT_EQ(a.do_("youtube kholo"), "Opening YouTube.");
  auto audio = gem.requests().back();
  EXPECT_TRUE(audio.has_audio());
  const json& turns = audio.body["contents"];
  EXPECT_EQ(turns.size(), 3u);  // one stored exchange, then the utterance
  const json& parts = turns.back()["parts"];
  EXPECT_EQ(parts[0]["text"].get<std::string>().rfind("The audio is one Hinglish command.", 0), 0u);
  EXPECT_TRUE(parts[1].contains("inlineData"));
  EXPECT_TRUE(traced("### BRAIN: sent the audio straight to the model -- got a reply"));
  auto tokens = agent::_tokens();
  EXPECT_GE(tokens.audio_calls, 1);

  // The same words again: the recording was used up.
  gem.push(gemini_text("Here it is again."));
  EXPECT_EQ(a.do_("youtube kholo"), "Here it is again.");
  EXPECT_FALSE(gem.requests().back().has_audio());
}

TEST_F(LoopTest, AnOverloadedAudioBrainPausesAndTheTextChainAnswers) {
  keys("AIza-main-key-000000");
  set("audio_brain", "true");
  Agent a;
  gem.push(gemini_text("hello there"));
  ASSERT_EQ(a.transcribe(WAV), "hello there");
  gem.push(gemini_error(503, "UNAVAILABLE", "The model is overloaded."));
  gem.push(gemini_text("Hello sir."));
  EXPECT_EQ(a.do_("hello there"), "Hello sir.");
  EXPECT_TRUE(traced("### BRAIN: gemini is overloaded -- audio brain off for 2 minutes"));
  gem.push(gemini_text("hello there"));
  a.transcribe(WAV);
  size_t before = gem.count();
  gem.push(gemini_text("Hello again."));
  EXPECT_EQ(a.do_("hello there"), "Hello again.");
  EXPECT_EQ(gem.count(), before + 1);  // paused: straight to the text chain
}

TEST_F(LoopTest, AudioBrainSwitchedOffByTheBooleanFalse) {
  keys("AIza-main-key-000000");
  settings(R"({"audio_brain": false})");
  Agent a;
  gem.push(gemini_text("hello there"));
  ASSERT_EQ(a.transcribe(WAV), "hello there");
  gem.push(gemini_text("Hello sir."));
  EXPECT_EQ(a.do_("hello there"), "Hello sir.");
  EXPECT_FALSE(gem.requests().back().has_audio());
}

// ---------------------------------------------------------------- chat mode

TEST_F(LoopTest, ChatMode) {
  keys("AIza-main-key-000000");
  Agent a;
  repair_face->lang_command = [](const std::string& t) -> agent::MaybeText {
    if (t == "reply in hinglish") return std::string("Theek hai sir.");
    return std::nullopt;
  };
  EXPECT_EQ(a.chat("reply in hinglish"), "Theek hai sir.");
  EXPECT_TRUE(a.chat_log().empty());

  gem.push(gemini_text("  Why did the chicken cross the road?  "));
  EXPECT_EQ(a.chat("tell me a joke"), "Why did the chicken cross the road?");
  auto req = gem.requests().back();
  EXPECT_FALSE(req.body.contains("tools"));
  EXPECT_EQ(req.body["systemInstruction"]["parts"][0]["text"].get<std::string>().rfind(agent::CHAT_SYSTEM(), 0), 0u);
  ASSERT_EQ(a.chat_log().size(), 2u);

  // A money figure for a topic word goes to the web answer.
  gem.push(gemini_text("Gold is Rs 7000 per gram."));
  EXPECT_EQ(a.chat("gold kitne ka hai"), std::string(agent::NOT_READY));
  EXPECT_EQ(a.chat_log().back().second, std::string(agent::NOT_READY));

  // After 8 exchanges the request holds the last 14 turns.
  for (int i = 0; i < 8; ++i) {
    gem.push(gemini_text("answer " + std::to_string(i)));
    a.chat("question " + std::to_string(i));
  }
  EXPECT_EQ(a.chat_log().size(), 14u);
  EXPECT_EQ(gem.requests().back().body["contents"].size(), 14u);
  EXPECT_EQ(gem.requests().back().body["contents"][0]["role"], "model");
}

}  // namespace
