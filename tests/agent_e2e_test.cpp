// A typed or spoken command answered end to end: the real routes, the real Agent, the Gemini and
// Groq clients against their loopback fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/loop/agent.h"
#include "core/pc/pc.h"
#include "tests/fakes/whisper_fixtures.h"
#include "tests/testing/assistant.h"

namespace {

class AgentEndToEnd : public testing::Test, protected e2e::testing::Assistant {
 protected:
  void SetUp() override { start({.test_mode = false}); }
  void TearDown() override { stop(); }
};

TEST_F(AgentEndToEnd, WithoutAKeyTheAssistantIsOffline) {
  EXPECT_EQ(command("hi")["reply"], "Assistant offline: no_key");
  EXPECT_EQ(gem.count(), 0u);
}

TEST_F(AgentEndToEnd, AFunctionCallIsRunOnceAndItsSentenceIsTheReply) {
  env("GEMINI_API_KEY", "AIza-e2e-main-key-0000");
  std::atomic<int> runs{0};
  bind("open_website", [&](const json& args) {
    ++runs;
    return "Opening " + args["site"].get<std::string>() + ", sir.";
  });
  gem.push(fakes::gemini_call("open_website", {{"site", "youtube"}}));
  json r = command("youtube kholo");
  EXPECT_EQ(r["reply"], "Opening youtube, sir.");
  EXPECT_EQ(r["speak"], "Opening youtube, sir.");
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(gem.count(), 1u);
  auto lines = trace();
  // Inside the traced turn: Agent.do, Agent._run, Agent._call_once.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "      ### TOOL open_website(site='youtube') -> Opening youtube, sir."),
            lines.end())
      << testing::PrintToString(lines);
  for (const auto& l : lines) EXPECT_EQ(l.find("AIza-e2e"), std::string::npos) << l;
}

// The trace follows a command from the Agent's turn through the model call into the PC function
// the tool reached, each level one step deeper, each call closed by its return line.
TEST_F(AgentEndToEnd, TheTraceNestsTheAgentsCallsAndWhatTheyReach) {
  env("GEMINI_API_KEY", "AIza-e2e-main-key-0000");
  pc::OPEN_IN_BROWSER_FN = [](const std::string&, std::string_view) { return true; };
  bind("open_website", [](const json&) {
    return pc::open_in_browser("https://www.youtube.com", "youtube") ? std::string("Opened youtube.") : std::string("no");
  });
  gem.push(fakes::gemini_call("open_website", {{"site", "youtube"}}));
  EXPECT_EQ(reply("youtube kholo"), "Opened youtube.");
  pc::OPEN_IN_BROWSER_FN = nullptr;

  std::vector<std::string> lines = trace();
  auto at = std::find(lines.begin(), lines.end(), "-> Agent.do (<Agent>, 'youtube kholo')");
  ASSERT_NE(at, lines.end()) << testing::PrintToString(lines);
  std::vector<std::string> calls;
  for (auto it = at; it != lines.end(); ++it) {
    std::string bare = it->substr(std::min(it->find_first_not_of(' '), it->size()));
    if (bare.rfind("-> ", 0) == 0 || bare.rfind("<- ", 0) == 0) calls.push_back(*it);
  }
  auto starts = [&](size_t i, const std::string& head) {
    return i < calls.size() && calls[i].rfind(head, 0) == 0 ? testing::AssertionSuccess()
                                                            : testing::AssertionFailure() << testing::PrintToString(calls);
  };
  EXPECT_TRUE(starts(1, "  -> Agent._run (<Agent>, "));
  EXPECT_TRUE(starts(2, "    -> Agent._call_once (<Agent>, <GeminiClient>, "));
  EXPECT_TRUE(starts(3, "      -> pc.open_in_browser ('https://www.youtube.com', 'youtube')"));
  EXPECT_TRUE(starts(4, "      <- pc.open_in_browser  "));
  EXPECT_TRUE(calls.size() > 4 && calls[4].ends_with("s  True")) << testing::PrintToString(calls);
  EXPECT_TRUE(starts(5, "    <- Agent._call_once  "));
  EXPECT_TRUE(starts(6, "  <- Agent._run  "));
  EXPECT_TRUE(starts(7, "<- Agent.do  "));
  EXPECT_TRUE(calls.size() > 7 && calls[7].ends_with("s  Opened youtube.")) << testing::PrintToString(calls);
}

// In test mode the same command writes no trace line at all.
TEST(AgentTrace, NothingIsTracedInTestMode) {
  e2e::testing::Assistant a;
  a.start({.gemini_key = "AIza-e2e-main-key-0000"});
  a.env("VANTORIX_TEST", "1");
  a.gem.push(fakes::gemini_text("Here you are, sir."));
  EXPECT_EQ(a.reply("tell me a joke"), "Here you are, sir.");
  for (const std::string& l : a.trace()) EXPECT_EQ(l.find("Agent."), std::string::npos) << l;
  a.stop();
}

TEST_F(AgentEndToEnd, ModelCommandsInARowShareOneConnectionToTheModel) {
  env("GEMINI_API_KEY", "AIza-e2e-main-key-0000");
  gem.fallback(fakes::gemini_text("Here you are, sir."));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(reply("tell me about the moon, part " + std::to_string(i)), "Here you are, sir.");
  EXPECT_EQ(gem.count(), 10u);
  EXPECT_EQ(gem.connections(), 1u);
}

TEST_F(AgentEndToEnd, FailuresBecomeSentences) {
  env("GEMINI_API_KEY", "AIza-e2e-main-key-0000");
  gem.fallback(fakes::gemini_error(429, "RESOURCE_EXHAUSTED", "Resource has been exhausted (e.g. check quota)."));
  EXPECT_EQ(command("hello")["reply"], "I am busy at the moment, sir. Please try in a minute.");
  EXPECT_EQ(gem.count(), 4u);

  gem.fallback(fakes::gemini_error(400, "INVALID_ARGUMENT", "Request contains an invalid argument."));
  EXPECT_EQ(command("hello")["reply"], "I did not understand that. Please try again.");
  EXPECT_EQ(gem.count(), 5u);  // no retry

  gem.fallback(fakes::gemini_text("Opening YouTube now."));
  EXPECT_EQ(command("open youtube")["reply"], "I did not catch that, sir. Please say it again.");
  gem.fallback(fakes::gemini_text("whatsapp_message(to='mom', message='hi')"));
  EXPECT_EQ(command("message mom")["reply"], "I did not complete that, sir. Please say it once more.");
}

TEST_F(AgentEndToEnd, TranscriptionThroughGroqThenGemini) {
  std::string wav = fakes::wav_of(9000);
  env("GEMINI_API_KEY", "AIza-e2e-main-key-0000");
  env("GROQ_API_KEY", "gsk_e2e_test_key_00000000");
  groq.push(fakes::Reply::of(fakes::whisper_reply("open notepad")));
  EXPECT_EQ(transcribe(wav), json({{"text", "open notepad"}}));
  ASSERT_EQ(groq.count(), 1u);
  EXPECT_EQ(groq.requests()[0].path, "/audio/transcriptions");
  EXPECT_EQ(gem.count(), 0u);
}

TEST_F(AgentEndToEnd, TranscriptionThroughGeminiAndItsQuotaMarker) {
  std::string wav = fakes::wav_of(9000);
  env("GEMINI_API_KEY", "AIza-e2e-main-key-0000");
  gem.push(fakes::gemini_text("open youtube"));
  EXPECT_EQ(transcribe(wav), json({{"text", "open youtube"}}));
  gem.fallback(fakes::gemini_error(429, "RESOURCE_EXHAUSTED", "quota"));
  EXPECT_EQ(transcribe(wav), json({{"text", ""}, {"quota", true}}));
  EXPECT_EQ(srv().ctx().agent->transcribe(wav), "__QUOTA__");
}

TEST_F(AgentEndToEnd, TwoWorkTurnsAtOnceRunOneAfterTheOther) {
  env("GEMINI_API_KEY", "AIza-e2e-main-key-0000");
  std::atomic<int> inside{0}, most{0};
  bind("open_website", [&](const json&) {
    int now = ++inside;
    most = std::max(most.load(), now);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    --inside;
    return std::string("Opened, sir.");
  });
  gem.fallback(fakes::gemini_call("open_website", {{"site", "youtube"}}));
  srv();
  json a, b;
  std::thread t1([&] { a = command("open youtube"); });
  std::thread t2([&] { b = command("open youtube again"); });
  t1.join();
  t2.join();
  EXPECT_EQ(a["reply"], "Opened, sir.");
  EXPECT_EQ(b["reply"], "Opened, sir.");
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(gem.count(), 2u);
}

}  // namespace
