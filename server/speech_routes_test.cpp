// The conversation, transcribe, speech audio, voice, persona and setup routes, served end to end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "settings/config.h"
#include "settings/paths.h"
#include "base/json_io.h"
#include "base/regex.h"
#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "core/brains/brain_groq.h"
#include "core/calls/ai_call.h"
#include "base/testing/trace_log.h"
#include "core/live/live.h"
#include "core/speech/voices.h"
#include "platform/fake/protect_fake.h"
#include "server/speech_routes.h"
#include "tests/fakes/cloud_replies.h"
#include "tests/fakes/fake_gemini.h"
#include "tests/fakes/fake_voice.h"
#include "tests/fakes/script_http.h"
#include "tests/testing/test_server.h"

namespace {

namespace fs = std::filesystem;
using base::testing::ScopedEnv;
using base::testing::TempDir;
using e2e::testing::TestServer;
using Heard = agent::Agent::Heard;

// Replaces the file in full and makes its parent folders first. The stream is a temporary, so it
// is closed and the bytes are written out by the end of the statement, before any reload or
// request that reads the file.
void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh data folder, no keys from the environment, fake data protection and voice client,
// and the trace log written (it is off while VANTORIX_TEST is set).
class Routes : public testing::Test {
 protected:
  // The fixture's members are built before this runs, so the environment overrides and the fake
  // Gemini address are already in force when the configuration is read here.
  void SetUp() override {
    e2e::testing::data_dir();
    // The entries are removed and the folder itself stays. Settings, memory files and logs from an
    // earlier test would otherwise change the answers of this one.
    for (auto& e : fs::directory_iterator(paths::DATA_DIR())) fs::remove_all(e.path());
    fs::create_directories(paths::MEMORY_DIR());
    trace::testing::fresh(paths::data("trace.log"));
    protection = std::make_shared<platform::FakeProtection>();
    platform::set_data_protection(protection);
    voice = std::make_shared<fakes::FakeVoice>();
    speech::set_neural_voice(voice);
    // The pause on the paid voice is process-wide. Left over from an earlier test, it would send
    // paid speech straight to the fallback voice.
    voices::set_eleven_down({});
    // Drains the announcements one by one until none is left, so one queued by an earlier test
    // cannot turn up in this one.
    while (ai_call::take_announce()) {
    }
    // A ready agent answers from the loopback fake, never from the real service.
    gemini.fallback(fakes::gemini_text("Okay."));
    // The agent takes the network as up without probing a real host, so the outcome does not
    // depend on the machine's connection.
    agent::NET_PROBE_FN = [] { return true; };
    // Comes last, when the folder has been emptied and the fakes are in place.
    reload();
  }
  // These hooks are globals, and the one set by hear() captures the fixture. They are cleared
  // while the fixture still exists, so no later test calls into a destroyed object.
  void TearDown() override {
    agent::HEAR_FN = nullptr;
    agent::NET_PROBE_FN = nullptr;
    server::SETUP_TEST_FN = nullptr;
    server::RESTART_FN = nullptr;
    speech::set_neural_voice(nullptr);
    platform::set_data_protection(nullptr);
  }
  // A test that adds a key and then needs a ready agent sets the variable, calls this, and after
  // that makes its first use of srv().
  void reload() { config::_reset_for_tests(program.path().string()); }
  // The server starts at the first call, so a test can set up keys, files and hooks before it.
  // Later calls return the same server, and the agent's work and chat history adds up across the
  // requests of one test.
  TestServer& srv() {
    if (!server_) server_ = std::make_unique<TestServer>();
    return *server_;
  }
  std::vector<std::string> trace() { return trace::testing::lines(); }
  // Stands in for speech recognition: whatever audio arrives, the route gets this result. The
  // result is copied into the hook, so passing a temporary or a loop element is fine.
  void hear(Heard h) {
    agent::HEAR_FN = [this, h](const std::string& wav) {
      ++hear_calls;
      last_wav_size = wav.size();
      return h;
    };
  }

  TempDir program;
  fakes::FakeGemini gemini;
  // Needs gemini.base(), so it has to be declared after the fake. Members are built in the order
  // they are declared.
  ScopedEnv gemini_url{"GEMINI_BASE_URL", gemini.base()};
  ScopedEnv no_test{"VANTORIX_TEST", std::nullopt};
  // An empty optional unsets the variable, so a real key on the developer's machine cannot make
  // the agent ready or send a request to a paid service.
  ScopedEnv no_gemini{"GEMINI_API_KEY", std::nullopt};
  ScopedEnv no_groq{"GROQ_API_KEY", std::nullopt};
  ScopedEnv no_groq_setting{"GROQ_KEY", std::nullopt};
  ScopedEnv no_eleven{"ELEVENLABS_API_KEY", std::nullopt};
  // Shared with the platform layer. A test sets its fail flag to make the protected store refuse a
  // key.
  std::shared_ptr<platform::FakeProtection> protection;
  std::shared_ptr<fakes::FakeVoice> voice;
  // Declared after the fakes and the environment overrides, and so destroyed before them: the
  // server goes down while the addresses it was given still hold.
  std::unique_ptr<TestServer> server_;
  // Atomic because the hook may run on a server thread while the test reads the counts.
  std::atomic<int> hear_calls{0};
  std::atomic<size_t> last_wav_size{0};
};

// ---------------------------------------------------------------- command

TEST_F(Routes, CommandTracesTheTurnAndAnswersReplyAndSpeak) {
  // Text of nothing but spaces is no turn at all: an empty reply without a "speak" field, and
  // nothing in the trace.
  auto empty = srv().post("/api/command", R"({"text":"   ","mode":"chat"})");
  EXPECT_EQ(empty.json(), json({{"reply", ""}}));
  EXPECT_TRUE(trace().empty());

  // No mode is sent, and the turn is traced as work. The text is trimmed, so ' hi ' reaches the
  // agent as 'hi'.
  auto r = srv().post("/api/command", R"({"text":" hi "})");
  ASSERT_EQ(r.status, 200);
  // The spoken form loses the underscore, as markup.
  EXPECT_EQ(r.json(), json({{"reply", "Assistant offline: no_key"}, {"speak", "Assistant offline: nokey"}}));
  // A turn opens with an empty line, which is why the header stands at index 1 of the trace and
  // not at 0.
  EXPECT_EQ(trace(), (std::vector<std::string>{"", "### COMMAND (work): 'hi'", "-> Agent.do (<Agent>, 'hi')",
                                               "<- Agent.do  0.0s  Assistant offline: no_key",
                                               "### REPLY: 'Assistant offline: no_key'"}));
  // What was spoken is remembered, so hearing it back counts as an echo.
  EXPECT_TRUE(srv().ctx().agent->is_echo("assistant offline nokey"));
}

TEST_F(Routes, OnlyChatModeGoesToChat) {
  ScopedEnv key("GEMINI_API_KEY", "AIza-test-key-0000");
  reload();
  auto& agent = *srv().ctx().agent;
  ASSERT_TRUE(agent.ready());
  // The mode is matched exactly: "Chat" with a capital is a work turn like the empty and unknown
  // modes. Four requests therefore give four work entries and no chat entry.
  for (const char* mode : {"Chat", "live", "", "work"})
    srv().post("/api/command", json{{"text", "open notepad"}, {"mode", mode}}.dump());
  EXPECT_EQ(agent.work().size(), 4u);
  EXPECT_TRUE(agent.chat_log().empty());
  srv().post("/api/command", R"({"text":"tell me a joke","mode":"chat"})");
  // One chat turn adds two entries to the chat log, while a work turn adds a single entry to the
  // work list.
  EXPECT_EQ(agent.chat_log().size(), 2u);
  // The header shows the mode as it was sent, even though this turn was handled as work.
  EXPECT_EQ(trace().at(1), "### COMMAND (Chat): 'open notepad'");
}

// A chat turn writes its lines once, typed or spoken, and no work turn's.
TEST_F(Routes, EveryChatTurnIsTracedOnceWhicheverRouteBringsIt) {
  ScopedEnv key("GEMINI_API_KEY", "AIza-test-key-0000");
  reload();
  hear({"tell me a joke", "", "", ""});
  // The expected lines carry N.Ns in place of the measured time, so the comparison does not depend
  // on how long the turn took.
  const std::vector<std::string> chat = {"-> Agent.chat (<Agent>, 'tell me a joke')", "<- Agent.chat  N.Ns  Okay."};
  const std::pair<const char*, std::function<void()>> roads[] = {
      {"typed", [this] { srv().post("/api/command", R"({"text":"tell me a joke","mode":"chat"})"); }},
      {"spoken", [this] { srv().post("/api/voice?mode=chat", "wav"); }},
  };
  for (const auto& [name, send] : roads) {
    // A new log for each road, or the lines of the typed turn would be counted again for the
    // spoken one.
    trace::testing::fresh(paths::data("trace.log"));
    send();
    // Asking for Agent.do as well makes a chat turn that also ran as work fail here, by its extra
    // lines.
    EXPECT_EQ(trace::testing::calls_of({"Agent.chat", "Agent.do"}), chat) << name;
  }
}

TEST_F(Routes, TheCallStateRidesOnTheFirstReplyAfterACallStarts) {
  std::string id;
  {
    // The variable is set only while the call starts. When the block ends it is unset again, so
    // the requests that follow run in the fixture's usual state.
    ScopedEnv test_mode("VANTORIX_TEST", "1");  // no answer watch
    id = ai_call::start("  Meera ", "pooch kal aa rahe ho kya", "S1");
  }
  auto first = srv().post("/api/command", R"({"text":"hi"})").json();
  ASSERT_TRUE(first.contains("call"));
  // The name comes back trimmed, and a call that has just begun is still ringing, with no turns
  // and an empty message.
  EXPECT_EQ(first["call"], json({{"active", true}, {"id", id}, {"who", "Meera"}, {"status", "ringing"},
                                 {"seconds_left", 120}, {"message", ""}, {"turns", 0}}));
  // The state is handed out once. The call is still there, but the second reply does not repeat
  // it.
  EXPECT_FALSE(srv().post("/api/command", R"({"text":"hi"})").json().contains("call"));
  // The call lives in process-wide state and would otherwise still be ringing in the tests after
  // this one.
  ai_call::_reset_for_tests();
}

// ---------------------------------------------------------------- transcribe

TEST_F(Routes, TranscriptMarkersAndTheirTraceLines) {
  // One row: what recognition returns, the JSON the route answers and the trace lines it leaves.
  // In heard, the first text is the transcript and the second the raw words. The last names the
  // engine, and a blank engine is printed as "?".
  struct Case {
    Heard heard;
    json answer;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"__QUOTA__", "", "", "gemini x"}, {{"text", ""}, {"quota", true}}, {"### HEARD: quota exhausted"}},
      {{"__UNCLEAR__", "", "", "groq w"}, {{"text", ""}, {"unclear", true}}, {"### HEARD: not clear -- (reason unknown)"}},
      // Words heard and then dropped as noise: no trace line.
      {{"", " thank you ", "en", "groq w"}, {{"text", ""}, {"noise", true}}, {}},
      {{"", "", "", ""}, {{"text", ""}}, {"### HEARD (?): ''"}},
      // The transcript comes back with its spaces; Groq's differing raw words get their own line.
      {{" open notepad ", "Open notepad.", "", "groq whisper"},
       {{"text", " open notepad "}},
       {"### HEARD (groq whisper): ' open notepad '", "    ### HEARD raw [?]: Open notepad."}},
      {{"chalo", "chalo", "hi", "groq whisper"}, {{"text", "chalo"}}, {"### HEARD (groq whisper): 'chalo'"}},
  };
  // Clears the reason kept from an earlier recognition, so the unclear row prints "(reason
  // unknown)" instead of old numbers.
  brain_groq::_set_unsure(std::nullopt);
  for (const auto& c : cases) {
    trace::testing::fresh(paths::data("trace.log"));
    hear(c.heard);
    // The body need not be real audio, since the hook answers without decoding it.
    auto r = srv().request("POST", "/api/transcribe", "RIFF....WAVE", {{"Content-Type", "application/octet-stream"}});
    EXPECT_EQ(r.json(), c.answer) << c.heard.text;
    EXPECT_EQ(trace(), c.lines) << c.heard.text;
  }
}

TEST_F(Routes, UnclearTranscriptsNameGroqsReason) {
  // The hook returns the marker but records no reason, so the test sets one by hand before each
  // request.
  hear({"__UNCLEAR__", "", "", "groq w"});
  // The numbers are the log probability, the no-speech value, then their floor and ceiling. Here
  // -1.234 lies under -0.9 and 0.5 over 0.35; the trace prints them with two decimals, so -1.234
  // becomes -1.23.
  brain_groq::_set_unsure(brain_groq::Unsure{-1.234, 0.5, -0.9, 0.35, "uh", std::nullopt});
  srv().post("/api/transcribe", "wav");
  // With a reason in the last field, the trace prints that text in place of the numbers.
  brain_groq::_set_unsure(brain_groq::Unsure{0, 0, 0, 0, "kya", std::string("another script")});
  srv().post("/api/transcribe", "wav");
  brain_groq::_set_unsure(std::nullopt);
  EXPECT_EQ(trace(), (std::vector<std::string>{
                         "### HEARD: not clear -- logprob=-1.23 (floor -0.90)  no_speech=0.50 (ceiling 0.35)  heard: 'uh'",
                         "### HEARD: not clear -- another script  heard: 'kya'"}));
}

TEST_F(Routes, EarlyClipsNeedGroqAndAreSwitchedOffByTheSettingsFalseWords) {
  hear({"open", "", "", "groq whisper"});
  // spec=1 marks a clip sent before the phrase is finished.
  auto early = [&] { return srv().post("/api/transcribe?spec=1", "wav").json(); };
  EXPECT_EQ(early(), json({{"off", true}}));  // no Groq key
  ScopedEnv key("GROQ_API_KEY", "gsk_test_key_0000");
  reload();
  // The setting may be a JSON false, the number 0 or a word in any case; each of these forms has
  // to switch early clips off.
  for (const char* off : {R"(false)", R"("false")", R"("0")", R"("no")", R"("OFF")", R"(0)"}) {
    put(paths::data("settings.json"), std::string(R"({"fast_listen": )") + off + "}");
    reload();
    EXPECT_EQ(early(), json({{"off", true}})) << off;
  }
  // "Off" is answered before recognition. Neither the request without a key nor the six
  // switched-off ones reached the hook.
  EXPECT_EQ(hear_calls.load(), 0);
  put(paths::data("settings.json"), R"({"fast_listen": "yes"})");
  reload();
  // An early transcript is marked as not final, so the page can tell it from the text of a whole
  // phrase.
  EXPECT_EQ(early(), json({{"text", "open"}, {"final", false}}));
  EXPECT_EQ(trace().back(), "### HEARD (groq whisper, early): 'open'");
  // A whole phrase never gets "off" nor "final".
  put(paths::data("settings.json"), R"({"fast_listen": false})");
  reload();
  EXPECT_EQ(srv().post("/api/transcribe?spec=0", "wav").json(), json({{"text", "open"}}));
  // A spec that is not a number is refused with 422 and not taken as 0.
  EXPECT_EQ(srv().post("/api/transcribe?spec=abc", "wav").status, 422);
}

TEST_F(Routes, AudioBodiesUpTo20MiB) {
  hear({"ok", "", "", "groq w"});
  std::string big(2u << 20, 'w');  // over the JSON routes' limit
  EXPECT_EQ(srv().post("/api/transcribe", big).status, 200);
  // The 2 MiB body reaches recognition whole, not cut at the smaller limit.
  EXPECT_EQ(last_wav_size.load(), big.size());
  // 20 MiB is 20971520 bytes, and this body is one byte longer, the smallest size that must be
  // refused.
  std::string too_big((20u << 20) + 1, 'w');
  EXPECT_EQ(srv().post("/api/transcribe", too_big).status, 413);
  EXPECT_EQ(srv().post("/api/voice", too_big).status, 413);
}

// ---------------------------------------------------------------- stop, clear chat, page state, voice, live

TEST_F(Routes, StopClearChatAndPageState) {
  ScopedEnv key("GEMINI_API_KEY", "AIza-test-key-0000");
  reload();
  auto& agent = *srv().ctx().agent;
  srv().post("/api/command", R"({"text":"open notepad"})");
  srv().post("/api/command", R"({"text":"hello","mode":"chat"})");
  // Drops the lines of the two turns above, so the comparison at the end sees just the stop and
  // page lines.
  trace::testing::fresh(paths::data("trace.log"));

  EXPECT_EQ(srv().post("/api/stop").json(), json({{"ok", true}, {"reply", "Stopped, sir."}}));
  EXPECT_TRUE(agent.stop_requested());
  EXPECT_EQ(srv().post("/api/clear-chat").json(), json({{"ok", true}}));
  EXPECT_TRUE(agent.chat_log().empty());
  // Clearing the chat leaves the work history alone: the one "open notepad" entry is still there.
  EXPECT_EQ(agent.work().size(), 1u);

  // The fields are traced in alphabetical order, not in the order sent: why, busy, mode comes out
  // as busy, mode, why.
  EXPECT_EQ(srv().post("/api/page-state", R"({"why":"x","busy":false,"mode":"work"})").json(), json({{"ok", true}}));
  // Covers how values are printed: null as None, true as True, and strings bare at the top level
  // but quoted inside a list. Floats stay in plain digits at 1e15 and change to an exponent at
  // 1e16.
  srv().post("/api/page-state",
             R"({"n":3,"f":1.5,"t":true,"z":null,"l":["a",1,2e15],"s":"it's","g":1e15,"h":-1234567890123456.5,"e":1e16})");
  // A body that is not JSON is still answered with ok and leaves a PAGE line with no fields.
  EXPECT_EQ(srv().post("/api/page-state", "not json").json(), json({{"ok", true}}));
  EXPECT_EQ(trace(), (std::vector<std::string>{"### STOP pressed", "### PAGE: busy=False, mode=work, why=x",
                                              "### PAGE: e=1e+16, f=1.5, g=1000000000000000.0, h=-1234567890123456.5, "
                                              "l=['a', 1, 2000000000000000.0], n=3, s=it's, t=True, z=None",
                                              "### PAGE: "}));
}

TEST_F(Routes, TheOneCallVoiceRoute) {
  ScopedEnv key("GEMINI_API_KEY", "AIza-test-key-0000");
  reload();
  auto& agent = *srv().ctx().agent;
  // The silent answer: nothing to show, nothing to speak and nothing heard.
  json nothing{{"reply", ""}, {"speak", ""}, {"heard", ""}};

  // The one failed recognition that is answered aloud. The sentence is also remembered as spoken,
  // which the echo step further down relies on.
  hear({"__UNCLEAR__", "", "", ""});
  EXPECT_EQ(srv().post("/api/voice", "wav").json(),
            json({{"reply", "I did not catch that, sir. Please say it again."},
                  {"speak", "I did not catch that, sir. Please say it again."},
                  {"heard", ""}}));
  hear({"__QUOTA__", "", "", ""});
  EXPECT_EQ(srv().post("/api/voice", "wav").json(), nothing);
  // A transcript of a single letter is dropped without an answer, as too little to act on.
  hear({"a", "", "", ""});
  EXPECT_EQ(srv().post("/api/voice", "wav").json(), nothing);
  // The assistant's own words heard back.
  hear({"did not catch that sir", "", "", ""});
  EXPECT_EQ(srv().post("/api/voice", "wav").json(), nothing);
  // None of the four clips so far became a turn.
  EXPECT_TRUE(agent.work().empty());

  hear({"open notepad", "", "", ""});
  auto r = srv().post("/api/voice", "wav").json();
  EXPECT_EQ(r["heard"], "open notepad");
  EXPECT_EQ(r["speak"], r["reply"]);
  EXPECT_EQ(agent.work().size(), 1u);
  // The hook still returns "open notepad", but mode=chat sends it to the chat log, as two entries.
  srv().post("/api/voice?mode=chat", "wav");
  EXPECT_EQ(agent.chat_log().size(), 2u);
  // On this route just the two failed recognitions leave HEARD lines. The dropped letter, the echo
  // and the two real turns leave none.
  std::vector<std::string> heard;
  for (const auto& l : trace())
    if (l.rfind("### HEARD", 0) == 0) heard.push_back(l);
  EXPECT_EQ(heard, (std::vector<std::string>{"### HEARD: not clear -- asking again", "### HEARD: quota exhausted"}));
}

TEST_F(Routes, TheLiveSocketRefusesAMissingOrWrongSessionByItself) {
  // The socket's own test, without the server's handshake check in front of it.
  srv().module().app.set_ws_admission({});
  // Marker hooks: if the route connected a refused socket to the agent, it would replace them and
  // the checks at the end would fail.
  live::AgentFn untouched = [](const std::string&) { return std::string("untouched"); };
  live::set_hooks(untouched, nullptr);
  // The first pass sends no cookie at all, the second a session cookie with the wrong token.
  for (bool wrong : {false, true}) {
    e2e::testing::HeaderList headers;
    if (wrong) headers.emplace_back("Cookie", std::string(server::SESSION_COOKIE) + "=not-the-token");
    e2e::testing::WsClient ws(srv().port(), "/ws/live", headers);
    // The upgrade itself succeeds. The refusal comes afterwards, as a close frame on the open
    // socket.
    ASSERT_EQ(ws.status(), 101);
    // Closed with the policy code and nothing sent: the live session never ran.
    EXPECT_EQ(ws.read().type, e2e::testing::WsClient::Message::closed) << wrong;
    EXPECT_EQ(ws.close_code(), 1008) << wrong;
  }
  // The command hook still gives the marker text and the memory hook is still empty, so the
  // refused sockets changed neither.
  ASSERT_TRUE(live::agent_fn());
  EXPECT_EQ(live::agent_fn()("hi"), "untouched");
  EXPECT_FALSE(live::remember_fn());
}

TEST_F(Routes, TheLiveSocketConnectsTheSessionToTheAgent) {
  // Empties both hooks first, so whatever is found in them later was put there by the route.
  live::set_hooks(nullptr, nullptr);
  auto ws = srv().ws("/ws/live");
  ASSERT_EQ(ws->status(), 101);
  // The hooks are read only after this first message, when the route has had its chance to set
  // them. They are expected even though the session answers with a fallback.
  EXPECT_EQ(json::parse(ws->read().data)["type"], "fallback");
  auto remember = live::remember_fn();
  auto command = live::agent_fn();
  ASSERT_TRUE(remember && command);
  // A finished live exchange goes into the agent's work history, with the reply as the second half
  // of the entry.
  remember("what time is it", "It is noon, sir.");
  auto work = srv().ctx().agent->work();
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(work[0].second, "It is noon, sir.");
  // A live command ends in the same agent as a typed one, so without a key it gives the same
  // offline reply.
  EXPECT_EQ(command("hi"), "Assistant offline: no_key");
}

// ---------------------------------------------------------------- speech audio

TEST_F(Routes, SayGreetingAndTheirVoiceHeaders) {
  // Blank text is refused with 400 and an empty body. The content type is still audio, but the
  // voice headers are missing because no voice was chosen.
  auto blank = srv().get("/api/say?text=%20%20");
  EXPECT_EQ(blank.status, 400);
  EXPECT_EQ(blank.body, "");
  EXPECT_FALSE(blank.header("x-robot-fx"));
  EXPECT_EQ(blank.header("content-type"), "audio/mpeg");

  // 700 letters go in and 600 reach the voice client: longer text is cut, not refused.
  std::string long_text(700, 'a');
  auto r = srv().get("/api/say?text=" + long_text);
  ASSERT_EQ(r.status, 200);
  auto calls = voice->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, std::string(600, 'a'));
  EXPECT_EQ(calls[0].voice, "en-US-AvaMultilingualNeural");
  EXPECT_EQ(calls[0].rate, "+5%");
  // The fake builds its audio from the voice and the text, so an equal body shows that the page
  // got the speech of the cut text.
  EXPECT_EQ(r.body, fakes::FakeVoice::mp3_for("en-US-AvaMultilingualNeural", std::string(600, 'a')));
  EXPECT_EQ(r.header("x-robot-fx"), "0");
  EXPECT_EQ(r.header("x-voice-female"), "1");
  // The client got a private file that was there already and is gone afterwards.
  EXPECT_TRUE(calls[0].file_existed);
  // The path is looked up after the response has arrived, so a temporary file left behind would be
  // found here.
  EXPECT_EQ(fs::status(calls[0].path).type(), fs::file_type::not_found);

  auto boot = srv().get("/api/boot-audio");
  EXPECT_EQ(boot.status, 200);
  EXPECT_EQ(voice->calls().back().text, "Hello, Sir. I am Vantorix.");

  // Devanagari goes to the Hindi voice of the chosen gender; the headers describe the choice.
  ASSERT_TRUE(voices::choose("prabhat"));
  auto hindi = srv().get("/api/say?text=%E0%A4%A8%E0%A4%AE%E0%A4%B8%E0%A5%8D%E0%A4%A4%E0%A5%87");
  // Prabhat is chosen, yet another Hindi voice speaks. The headers have to keep to a male voice
  // with the effect on, where the default voice gave female 1 and effect 0.
  EXPECT_EQ(voice->calls().back().voice, "hi-IN-MadhurNeural");
  EXPECT_EQ(hindi.header("x-robot-fx"), "1");
  EXPECT_EQ(hindi.header("x-voice-female"), "0");

  // When the voice client fails, both routes answer 503 with no half-made audio.
  voice->fail(true);
  auto down = srv().get("/api/say?text=hello");
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(down.body, "");
  EXPECT_EQ(srv().get("/api/boot-audio").status, 503);
}

TEST_F(Routes, TheLaughIsMadeOncePerVoice) {
  ASSERT_TRUE(voices::choose("prabhat"));
  auto a = srv().get("/api/laugh");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(voice->calls().back().text, "Ha ha ha ha! Ha ha ha!");
  EXPECT_EQ(srv().get("/api/laugh").body, a.body);
  // Still one synthesis after two requests: the second laugh was served from the kept copy.
  EXPECT_EQ(voice->calls().size(), 1u);
  // The copy belongs to one voice. A change of voice makes a new laugh, and the words change with
  // it.
  ASSERT_TRUE(voices::choose("emily"));
  srv().get("/api/laugh");
  EXPECT_EQ(voice->calls().back().text, "Ha ha! Hey, that tickles, sir!");
  EXPECT_EQ(voice->calls().size(), 2u);
  voice->fail(true);
  // Needs a voice whose laugh has not been made yet. With Prabhat or Emily the kept copy would be
  // served and the failure would not show.
  ASSERT_TRUE(voices::choose("sonia"));
  EXPECT_EQ(srv().get("/api/laugh").status, 503);
}

TEST_F(Routes, APaidVoiceFailureFallsBackAndPausesTheService) {
  fakes::ScriptedHttp eleven;
  // Sends the paid voice's requests to the scripted server, which answers them with the queued
  // replies.
  ScopedEnv base("ELEVENLABS_BASE_URL", eleven.base());
  ASSERT_TRUE(voices::eleven_save("sk_paid_voice_key_0000", ""));
  // Has to come after the key is saved: without a stored key "eleven" is refused as an unknown
  // voice.
  ASSERT_TRUE(voices::choose("eleven"));

  eleven.push(fakes::eleven_audio(600));
  auto paid = srv().get("/api/say?text=Hello%20there");
  EXPECT_EQ(paid.body.size(), 600u);
  EXPECT_EQ(paid.header("x-voice-female"), "1");
  // While the paid voice works, the free client is not called at all.
  EXPECT_TRUE(voice->calls().empty());

  eleven.push(fakes::eleven_error(401));
  auto fell = srv().get("/api/say?text=Hello%20again");
  // The listener still gets audio: the rejected key shows in the trace and in the voice used, not
  // in the status.
  ASSERT_EQ(fell.status, 200);
  EXPECT_EQ(voice->calls().back().voice, "en-GB-SoniaNeural");
  EXPECT_EQ(trace().back(), "### VOICE: ElevenLabs failed -- The ElevenLabs key was rejected, sir. Using Sonia for 10 minutes.");
  EXPECT_TRUE(voices::eleven_down());

  // Paused: no request goes to the service, and a laugh made by the fallback is not kept.
  srv().get("/api/say?text=Still%20there");
  srv().get("/api/laugh");
  srv().get("/api/laugh");
  // The two requests are the successful "Hello there" and the rejected "Hello again". The three
  // made during the pause add none.
  EXPECT_EQ(eleven.count(), 2u);
  // The four calls are "Hello again", "Still there" and two laughs. Had the fallback's laugh been
  // kept, there would be three, and it would go on being served after the paid voice came back.
  EXPECT_EQ(voice->calls().size(), 4u);
}

// ---------------------------------------------------------------- voice and persona choice

TEST_F(Routes, ChoosingAPresetVoice) {
  EXPECT_EQ(srv().post("/api/tts-voice", R"({"key":"prabhat"})").json(),
            json({{"ok", true}, {"said", "Back to my old voice, sir."}, {"current", "prabhat"}}));
  // The key is trimmed and put in lower case, so "  AVA " selects "ava".
  EXPECT_EQ(srv().post("/api/tts-voice", R"({"key":"  AVA "})").json(),
            json({{"ok", true}, {"said", "Hi, sir. I am Vantorix, now with the Ava voice. How do I sound?"}, {"current", "ava"}}));
  // "eleven" counts as unknown here because no paid key is stored.
  for (const char* bad : {"eleven", "custom", "", "robot"})
    EXPECT_EQ(srv().post("/api/tts-voice", json{{"key", bad}}.dump()).json(),
              json({{"ok", false}, {"said", "Unknown voice."}}))
        << bad;
  // A missing field is a malformed request and gets 422, unlike an unknown name, which gets a
  // normal answer with ok false.
  EXPECT_EQ(srv().post("/api/tts-voice", "{}").status, 422);
  // Refused choices leave no line: six valid requests gave two.
  EXPECT_EQ(trace(), (std::vector<std::string>{"### VOICE: prabhat", "### VOICE: ava"}));

  auto got = srv().get("/api/tts-voice").json();
  EXPECT_EQ(got["current"], "ava");
  EXPECT_EQ(got["label"], "Ava (American, warm)");
  // Five presets. The paid voice joins the list once its key is stored.
  EXPECT_EQ(got["options"].size(), 5u);
  EXPECT_EQ(got["options"][0]["on"], true);

  // The voice file cannot be written: a folder stands where it goes.
  fs::remove(paths::memory("voice.json"));
  // The choice is written by way of this temporary name, so a folder of that name makes the write
  // fail.
  fs::create_directories(paths::memory("voice.json.tmp"));
  EXPECT_EQ(srv().post("/api/tts-voice", R"({"key":"sonia"})").json(),
            json({{"ok", false}, {"said", "Could not save the voice."}}));
  std::error_code ec;
  // Takes the blocking folder away again; the error code form keeps a failed removal from
  // throwing.
  fs::remove_all(paths::memory("voice.json.tmp"), ec);
}

TEST_F(Routes, ThePaidVoiceKeyIsTestedThenStored) {
  fakes::ScriptedHttp eleven;
  ScopedEnv base("ELEVENLABS_BASE_URL", eleven.base());
  auto post = [&](const json& body) { return srv().post("/api/tts-voice/eleven", body.dump()).json(); };

  // After trimming nine characters are left, which is refused as too short for a key before any
  // request is made.
  EXPECT_EQ(post({{"key", " 123456789 "}}), json({{"ok", false}, {"said", "That does not look like an ElevenLabs key, sir."}}));
  EXPECT_EQ(eleven.count(), 0u);

  eleven.push(fakes::eleven_error(401));
  EXPECT_EQ(post({{"key", "sk_paid_voice_key_0000"}}), json({{"ok", false}, {"said", "The ElevenLabs key was rejected, sir."}}));
  // The key is tried against the service first, so a rejected one is never stored and "eleven"
  // cannot be chosen either.
  EXPECT_FALSE(voices::eleven_cfg());
  EXPECT_EQ(srv().post("/api/tts-voice", R"({"key":"eleven"})").json()["ok"], false);

  // The protected store refuses: not reported as saved, nothing changes.
  protection->fail = true;
  // This time the service accepts the key and storing it is what fails, so the voice must stay as
  // it was.
  eleven.push(fakes::eleven_audio());
  auto refused = post({{"key", "sk_paid_voice_key_0000"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused["said"].get<std::string>().find("could not save"), std::string::npos);
  EXPECT_EQ(voices::current().key, "ava");
  protection->fail = false;

  // Puts a pause in place by hand. Storing a working key has to clear it, or the new key would go
  // unused.
  voices::set_eleven_down({1e12, "earlier failure"});
  eleven.push(fakes::eleven_audio());
  EXPECT_EQ(post({{"key", " sk_paid_voice_key_0000 "}, {"voice_id", ""}}),
            json({{"ok", true}, {"current", "eleven"},
                  {"said", "Done, sir. I am Vantorix, now with the ElevenLabs voice. How do I sound?"}}));
  auto test = eleven.requests().back();
  // An empty voice_id means the default voice, and the test request is already made with that one.
  EXPECT_EQ(test.path, std::string("/v1/text-to-speech/") + voices::ELEVEN_DEFAULT_ID);
  EXPECT_EQ(test.header("xi-api-key"), "sk_paid_voice_key_0000");
  EXPECT_EQ(test.json_body()["text"], "Hello.");
  EXPECT_FALSE(voices::eleven_down());
  auto options = srv().get("/api/tts-voice").json()["options"];
  // The paid voice now stands at the end of the list, shown as the one in use.
  EXPECT_EQ(options.back(), json({{"key", "eleven"}, {"label", "ElevenLabs (Rachel)"}, {"female", true}, {"on", true}}));
  EXPECT_EQ(trace().back(), "### VOICE: eleven (default voice)");
  // The key is nowhere in the clear.
  for (const auto& f : fs::recursive_directory_iterator(paths::DATA_DIR())) {
    if (!f.is_regular_file()) continue;
    EXPECT_EQ(json_io::read_bytes(f.path()).value().find("sk_paid_voice_key_0000"), std::string::npos) << f.path();
  }
}

TEST_F(Routes, ChoosingAPersona) {
  EXPECT_EQ(srv().get("/api/persona").json(),
            json({{"mode", "assistant"},
                  {"modes", {{{"key", "assistant"}, {"label", "Assistant (professional)"}},
                             {{"key", "girlfriend"}, {"label", "Playful (girlfriend)"}}}}}));
  // The mode is trimmed and put in lower case like the voice key.
  EXPECT_EQ(srv().post("/api/persona", R"({"mode":" GirlFriend "})").json(),
            json({{"ok", true}, {"mode", "girlfriend"},
                  {"said", "Ohho, ab maza aayega! Playful mode on, jaan -- bolo, kya karun aapke liye?"}}));
  // A missing mode gets the same answer as an unknown one, not the 422 of the voice route.
  for (const char* body : {R"({"mode":"friend"})", "{}"})
    EXPECT_EQ(srv().post("/api/persona", body).json(), json({{"ok", false}, {"said", "Unknown personality."}}));
  EXPECT_EQ(srv().get("/api/persona").json()["mode"], "girlfriend");
  EXPECT_EQ(trace(), std::vector<std::string>{"### PERSONA: girlfriend"});
}

// ---------------------------------------------------------------- setup

TEST_F(Routes, AFreshSetupState) {
  EXPECT_EQ(srv().get("/api/setup/state").json(),
            json({{"done", false}, {"keys_lost", false}, {"release", false}, {"terms", false},
                  {"terms_version", "2026-10-03"}, {"name", ""}, {"lang", "english"},
                  {"gemini", {{"set", false}, {"tail", ""}}}, {"groq", {{"set", false}, {"tail", ""}}}}));
  // Setup finished once, but the secrets cannot be opened here: the keys are lost.
  put(paths::data("settings.json"), R"({"setup_done": true, "terms_version": "2025-01-01", "user_name": "Asha"})");
  auto lost = srv().get("/api/setup/state").json();
  EXPECT_EQ(lost["keys_lost"], true);
  // "Done" needs a usable key as well as the flag in the settings, so the setup counts as
  // unfinished again.
  EXPECT_EQ(lost["done"], false);
  // The accepted version 2025-01-01 is not the current 2026-10-03, so the terms have to be
  // accepted again.
  EXPECT_EQ(lost["terms"], false);
  EXPECT_EQ(lost["name"], "Asha");
  ScopedEnv key("GEMINI_API_KEY", "AIza-from-the-environment");
  // The server is already running and nothing is reloaded: the state is worked out afresh for this
  // request, and a key from the environment is enough to make it done.
  auto env = srv().get("/api/setup/state").json();
  EXPECT_EQ(env["done"], true);
  // The tail shows the last four characters, here "ment", never the whole key.
  EXPECT_EQ(env["gemini"], json({{"set", true}, {"tail", "...ment"}}));
}

TEST_F(Routes, KeyTestsRefuseWhatNeedsNoRequest) {
  std::vector<std::pair<std::string, std::string>> tested;
  // Takes the place of the real key test and records what gets past the route's own checks.
  server::SETUP_TEST_FN = [&](const std::string& p, const std::string& k) {
    tested.emplace_back(p, k);
    return server::KeyVerdict{true, "fine"};
  };
  auto test = [&](const std::string& body) { return srv().post("/api/setup/test-key", body).json(); };
  EXPECT_EQ(test(R"({"provider":"gemini","key":""})"), json({{"ok", false}, {"msg", "Paste a key first."}}));
  // The blank key is noticed before the unknown provider, so the answer is about the key.
  EXPECT_EQ(test(R"({"provider":"nope","key":"  "})"), json({{"ok", false}, {"msg", "Paste a key first."}}));
  EXPECT_EQ(test("not json"), json({{"ok", false}, {"msg", "Paste a key first."}}));
  // A key in the wrong box is known by its beginning: gsk_ for Groq, AIza or AQ. for Gemini.
  EXPECT_EQ(test(R"({"provider":"gemini","key":"gsk_abc"})")["msg"], "This is a Groq key -- paste it in the Groq box.");
  EXPECT_EQ(test(R"({"provider":"groq","key":"AIzaXYZ"})")["msg"], "This is a Gemini key -- paste it in the Gemini box.");
  EXPECT_EQ(test(R"({"provider":"groq","key":"AQ.xyz"})")["msg"], "This is a Gemini key -- paste it in the Gemini box.");
  EXPECT_TRUE(tested.empty());
  // The provider is put in lower case, and spaces and both layers of quotes are taken off the key.
  // The space inside it stays, which leaves "AIza key".
  EXPECT_EQ(test(R"({"provider":"GEMINI","key":"  \"'AIza key'\"  "})"), json({{"ok", true}, {"msg", "fine"}}));
  ASSERT_EQ(tested.size(), 1u);
  EXPECT_EQ(tested[0], (std::pair<std::string, std::string>{"gemini", "AIza key"}));
  // Without the hook the route's own test runs, and that is where an unknown provider is refused.
  server::SETUP_TEST_FN = nullptr;
  EXPECT_EQ(test(R"({"provider":"openai","key":"sk-1"})"), json({{"ok", false}, {"msg", "Unknown key type."}}));
}

TEST_F(Routes, TheGroqKeyTest) {
  fakes::ScriptedHttp groq;
  // The base address already includes /openai/v1, so the key test adds just /models to it.
  ScopedEnv base("GROQ_BASE_URL", groq.base() + "/openai/v1");
  auto test = [&] { return srv().post("/api/setup/test-key", R"({"provider":"groq","key":"gsk_key_under_test"})").json(); };
  groq.push(fakes::groq_models());
  EXPECT_EQ(test(), json({{"ok", true}, {"msg", "Groq key works."}}));
  auto req = groq.requests().at(0);
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/openai/v1/models");
  EXPECT_EQ(req.header("Authorization"), "Bearer gsk_key_under_test");
  EXPECT_EQ(req.header("User-Agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Vantorix");
  EXPECT_EQ(req.body, "");

  struct Case {
    int status;
    json answer;
  };
  // 429 counts as a working key, since the service knew it and was merely busy. 401 and 403 mean a
  // bad key. Any other status here is reported by its number, even 202, although it is in the
  // success range.
  const Case cases[] = {
      {429, {{"ok", true}, {"msg", "Groq key works (rate limit busy right now)."}}},
      {401, {{"ok", false}, {"msg", "Groq rejected this key. Copy it again from the Groq console."}}},
      {403, {{"ok", false}, {"msg", "Groq rejected this key. Copy it again from the Groq console."}}},
      {500, {{"ok", false}, {"msg", "Groq answered 500 -- try again."}}},
      {202, {{"ok", false}, {"msg", "Groq answered 202 -- try again."}}},
  };
  for (const auto& c : cases) {
    groq.push(fakes::groq_error(c.status, "refused"));
    EXPECT_EQ(test(), c.answer) << c.status;
  }

  // A certificate that cannot be verified gets its own message, because a wrong clock is a likely
  // cause and a new key would not help.
  fakes::ScriptedHttp tls(fakes::Tls::self_signed);
  ScopedEnv tls_base("GROQ_BASE_URL", tls.base() + "/openai/v1");
  EXPECT_EQ(test()["msg"], "Could not verify Groq's security certificate. Check this PC's date and time, then try again.");
  // Nothing is expected to listen on port 1, so the connection fails at once and the test needs no
  // outside host.
  ScopedEnv gone("GROQ_BASE_URL", "http://127.0.0.1:1/openai/v1");
  EXPECT_EQ(test(), json({{"ok", false}, {"msg", "Could not reach Groq. Check the internet and try again."}}));
}

TEST_F(Routes, TheGeminiKeyTest) {
  fakes::ScriptedHttp gemini;
  // Overrides the fixture's Gemini address until the test ends, so the key test talks to this
  // local server and not to the fixture's fake.
  ScopedEnv base("GEMINI_BASE_URL", gemini.base());
  auto test = [&] { return srv().post("/api/setup/test-key", R"({"provider":"gemini","key":"AIza_key_under_test"})").json(); };
  gemini.push(fakes::gemini_models());
  EXPECT_EQ(test(), json({{"ok", true}, {"msg", "Gemini key works."}}));
  auto req = gemini.requests().at(0);
  EXPECT_EQ(req.path, "/v1beta/models");
  // Asks for one model only, as the list is not needed to see whether the key is accepted.
  EXPECT_EQ(req.query, "pageSize=1");
  EXPECT_EQ(req.header("x-goog-api-key"), "AIza_key_under_test");

  gemini.push(fakes::gemini_error(429, "RESOURCE_EXHAUSTED", "Quota exceeded"));
  EXPECT_EQ(test(), json({{"ok", true}, {"msg", "Gemini key works (its free quota is busy right now)."}}));
  // Google answers a bad key with 400, not 401.
  gemini.push(fakes::gemini_error(400, "INVALID_ARGUMENT", "API key not valid. Please pass a valid API key."));
  EXPECT_EQ(test(), json({{"ok", false}, {"msg", "Google rejected this key. Copy it again from AI Studio."}}));
  ScopedEnv gone("GEMINI_BASE_URL", "http://127.0.0.1:1");
  EXPECT_EQ(test(), json({{"ok", false}, {"msg", "Could not reach Google. Check the internet and try again."}}));
}

TEST_F(Routes, AKeyWithALineBreakInsideNeverReachesARequestHeader) {
  fakes::ScriptedHttp cloud;
  ScopedEnv groq_base("GROQ_BASE_URL", cloud.base() + "/openai/v1");
  ScopedEnv gemini_base("GEMINI_BASE_URL", cloud.base());
  ScopedEnv eleven_base("ELEVENLABS_BASE_URL", cloud.base());
  struct Case {
    const char* route;
    json body;
    json answer;
  };
  // Trimming the ends does not remove a break in the middle. Put in a header as it is, the key
  // would add a second header line, so both CRLF and a lone LF are tried.
  const Case cases[] = {
      {"/api/setup/test-key", {{"provider", "groq"}, {"key", "gsk_abc\r\nX-Injected: 1"}},
       {{"ok", false}, {"msg", "Groq rejected this key. Copy it again from the Groq console."}}},
      {"/api/setup/test-key", {{"provider", "gemini"}, {"key", "AIza_abc\nX-Injected: 1"}},
       {{"ok", false}, {"msg", "Google rejected this key. Copy it again from AI Studio."}}},
      {"/api/tts-voice/eleven", {{"key", "sk_paid_voice\r\nX-Injected: 1"}},
       {{"ok", false}, {"said", "The ElevenLabs key was rejected, sir."}}},
  };
  for (const auto& c : cases) {
    // Replies are queued so that a request sent by mistake would be answered with success and
    // change the answer, not just hang or fail.
    for (int i = 0; i < 2; ++i) cloud.push(fakes::groq_models());
    EXPECT_EQ(srv().post(c.route, c.body.dump()).json(), c.answer) << c.body.dump();
  }
  // The answers read like a rejection by the service, but none of the keys was sent to it.
  EXPECT_EQ(cloud.count(), 0u);
  EXPECT_FALSE(voices::eleven_cfg());
}

TEST_F(Routes, SavingTheWizardsAnswers) {
  auto save = [&](const json& body) { return srv().post("/api/setup/save", body.dump()).json(); };
  EXPECT_EQ(save({{"name", "Asha"}, {"lang", "HINDI"}, {"gemini_key", " \"AIza-saved-key-1234\" "},
                  {"groq_key", "gsk_saved_key_5678"}, {"accept_terms", true}, {"done", 1}}),
            json({{"ok", true}, {"restart", true}}));
  json settings = config::_load_settings();
  EXPECT_EQ(settings["user_name"], "Asha");
  EXPECT_EQ(settings["terms_version"], "2026-10-03");
  EXPECT_EQ(settings["setup_done"], true);
  EXPECT_TRUE(re::fullmatch(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)", settings["terms_at"].get<std::string>()));
  // The key goes to the protected store, so it must not appear in the plain settings file.
  EXPECT_FALSE(settings.contains("gemini_api_key"));
  EXPECT_EQ(json_io::read_object(paths::memory("lang.json")), json({{"reply", "hindi"}}));
  EXPECT_EQ(config::get("gemini_api_key"), "\"AIza-saved-key-1234\"");  // only white space is trimmed

  auto state = srv().get("/api/setup/state").json();
  EXPECT_EQ(state["done"], true);
  EXPECT_EQ(state["terms"], true);
  EXPECT_EQ(state["lang"], "hindi");
  // The quotes were kept, so the last four characters of the stored key are 234 and the closing
  // quote.
  EXPECT_EQ(state["gemini"], json({{"set", true}, {"tail", "...234\""}}));
  EXPECT_EQ(state["groq"], json({{"set", true}, {"tail", "...5678"}}));
  EXPECT_EQ(srv().get("/api/setup/state").body.find("saved-key"), std::string::npos);

  // The same name, only flags, a language outside the three: nothing asks for a restart.
  EXPECT_EQ(save({{"name", " Asha "}, {"lang", " hindi"}, {"accept_terms", "yes"}, {"done", true}}),
            json({{"ok", true}, {"restart", false}}));
  EXPECT_EQ(json_io::read_object(paths::memory("lang.json")), json({{"reply", "hindi"}}));
  EXPECT_EQ(save({{"lang", "French"}}), json({{"ok", true}, {"restart", false}}));
  // An empty body is taken as no answers at all, unlike the malformed ones below.
  EXPECT_EQ(srv().post("/api/setup/save", "").json(), json({{"ok", true}, {"restart", false}}));
  using namespace std::string_literals;
  // The s suffix keeps the full length of the body with a zero byte in it. A plain C string would
  // end at that byte and be sent as a valid object. Truncated JSON, a list and trailing text are
  // refused too.
  for (const std::string& bad : {"name=Priya"s, "{\"name\": \"Priya\""s, "[{\"name\": \"Priya\"}]"s,
                                 "{\"name\": \"Priya\"}\0junk"s, "{\"name\": \"Priya\"} junk"s}) {
    auto r = srv().post("/api/setup/save", bad);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(r.json(), json({{"detail", "the body is not a JSON object"}})) << bad;
  }
  // None of the five bodies changed the name, not even those that begin with a complete object.
  EXPECT_EQ(config::_load_settings()["user_name"], "Asha");
  // A name is cut to 40 characters, so 45 letters are stored as 40.
  save({{"name", std::string(45, 'n')}});
  EXPECT_EQ(config::_load_settings()["user_name"], std::string(40, 'n'));
}

TEST_F(Routes, KeysTheProtectedStoreRefusesAreNotReportedAsSaved) {
  protection->fail = true;
  auto r = srv().post("/api/setup/save", R"({"gemini_key":"AIza-new-key-0000","done":true})").json();
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["restart"], false);
  EXPECT_NE(r["msg"].get<std::string>().find("not saved"), std::string::npos);
  // The flag sent along with the refused key is not stored either. Otherwise the setup would look
  // finished without a key.
  EXPECT_FALSE(config::_load_settings().contains("setup_done"));
}

TEST_F(Routes, RestartAnswersAtOnceAndRunsTheShellsHook) {
  std::promise<void> ran;
  std::atomic<bool> release{false};
  // The hook blocks until the test releases it, so an answer that arrives meanwhile shows that the
  // route does not wait for it.
  server::RESTART_FN = [&] {
    ran.set_value();
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  EXPECT_EQ(srv().post("/api/setup/restart").json(), json({{"ok", true}}));
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  release = true;
  // The hook holds references to locals of this test. The pause lets it see the flag and leave its
  // loop before they go away.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // With a hook set, the built-in way of starting a copy must not run; its output file would be
  // the sign of it.
  EXPECT_FALSE(fs::exists(paths::data("server.detached.out.log")));
}

TEST_F(Routes, WithoutTheShellsHookTheRestartStartsACopyAndEnds) {
  // Where the platform has fork, the fast style goes on from this very point in the child, with
  // the folder and environment already prepared.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The copy is this test program: asked to run no test, it only prints its banner.
  ScopedEnv nothing_to_run("GTEST_FILTER", "NoSuchSuite.NoSuchTest");
  // _respawn ends the process that calls it, so it runs in a child and the test program lives on
  // to look at the result.
  EXPECT_EXIT(server::_respawn(), testing::ExitedWithCode(0), "");
  std::string out;
  // The copy is detached, so there is no process to wait for and its output is polled instead: 200
  // tries of 50 ms, at most about 10 seconds.
  for (int i = 0; i < 200 && out.find("Running 0 tests") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The file may not exist yet in the first rounds; that counts as empty output and the loop
    // goes on.
    out = json_io::read_bytes(paths::data("server.detached.out.log")).value_or("");
  }
  EXPECT_NE(out.find("Running 0 tests"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(paths::data("server.detached.err.log")));
}

}  // namespace
