// Replies spoken through the real online-voice client against the fake read-aloud service.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_dir.h"
#include "base/wall_clock.h"
#include "core/agent/speech_face.h"
#include "core/speech/edge_voice.h"
#include "core/speech/persona.h"
#include "core/speech/voices.h"
#include "core/speech/wire.h"
#include "core/speech/neural_voice.h"
#include "settings/config.h"
#include "settings/paths.h"
#include "tests/fakes/fake_edge_voice.h"
#include "tests/testing/test_server.h"

namespace {

namespace fs = std::filesystem;
using base::testing::ScopedEnv;
using base::testing::TempDir;
using e2e::testing::TestServer;

// Every test starts from an emptied data folder, reset settings, a new EdgeVoice with 5-second
// limits and a stopped clock. TearDown puts back the two process-wide hooks, the voice and the
// clock, which would otherwise carry over into later tests of this program.
class SpeechE2E : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before the wipe below: it points the data folder at this process's temporary one
    // and throws if another was already fixed, so the loop can only empty the temporary folder.
    e2e::testing::data_dir();
    for (auto& e : fs::directory_iterator(paths::DATA_DIR())) fs::remove_all(e.path());
    fs::create_directories(paths::MEMORY_DIR());
    config::_reset_for_tests(program.path().string());
    speech::set_neural_voice(std::make_shared<speech::EdgeVoice>(
        speech::EdgeTimeouts{.connect = std::chrono::seconds(5), .silence = std::chrono::seconds(5)}));
    speech::_edge_reset_clock();
    // The Sec-MS-GEC value checked below is a literal that depends on the time, so the clock has
    // to stand still.
    speech::EDGE_CLOCK_FN = [] { return 1800000123.4; };
  }
  void TearDown() override {
    speech::set_neural_voice(nullptr);
    speech::EDGE_CLOCK_FN = wall_clock::now;
  }
  TempDir program;
};

}  // namespace

TEST_F(SpeechE2E, SayIsSpokenByTheOnlineVoice) {
  fakes::FakeEdgeVoice fake;
  // The fake comes first because its address is needed here. Destruction runs the other way: the
  // server goes, then the variable, then the fake.
  ScopedEnv url("EDGE_VOICE_URL", fake.url());
  TestServer srv;
  auto r = srv.get("/api/say?text=Hello.");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-type"), "audio/mpeg");
  EXPECT_EQ(r.body, fakes::FakeEdgeVoice::default_audio());

  // An ASSERT, since the next line indexes the first connection.
  ASSERT_EQ(fake.count(), 1u);
  auto c = fake.connections()[0];
  EXPECT_EQ(c.query("Sec-MS-GEC"), "FF4C72425863FDF9E7916FF23CB0CDF80CB5C3B2162FC8B03C37EFEB82BB6C89");
  ASSERT_EQ(c.frames.size(), 2u);
  EXPECT_EQ(c.frames[0].header("Path"), "speech.config");
  EXPECT_EQ(c.frames[1].header("Path"), "ssml");
  EXPECT_NE(c.frames[1].body().find("<voice name='en-US-AvaMultilingualNeural'><prosody pitch='+0Hz' rate='+5%' "
                                    "volume='+0%'>Hello.</prosody></voice>"),
            std::string::npos)
      << c.frames[1].body();
  EXPECT_EQ(c.frames[1].header("X-RequestId"), c.query("ConnectionId"));

  for (auto kind : {fakes::EdgeScript::early_close, fakes::EdgeScript::no_audio}) {
    // Queued just before the request it is meant for, so each failure meets exactly one call.
    fake.push({.kind = kind});
    auto bad = srv.get("/api/say?text=Hello.");
    EXPECT_EQ(bad.status, 503) << kind;
    EXPECT_EQ(bad.body, "") << kind;
  }
}

TEST_F(SpeechE2E, AnUntrustedServiceGivesNoAudio) {
  fakes::FakeEdgeVoice fake(fakes::FakeEdgeVoice::Tls::self_signed);
  ScopedEnv url("EDGE_VOICE_URL", fake.url());
  TestServer srv;
  EXPECT_EQ(srv.get("/api/say?text=Hello.").status, 503);
  // The refused certificate must stop the client before the fake counts a connection.
  EXPECT_EQ(fake.count(), 0u);
}

// The speech component's entry puts the voice and persona commands in front of the chat model.
TEST_F(SpeechE2E, ChatTurnsChangeTheVoiceAndPersonaWithoutAModel) {
  seams::Scoped<seams::Speech> speech_face(seams::speech);
  wiring::Registry r;
  speech::wire(r);
  TestServer srv;
  auto voice = srv.post("/api/command", R"({"text":"change voice to sonia","mode":"chat"})");
  ASSERT_EQ(voice.status, 200);
  EXPECT_EQ(nlohmann::json::parse(voice.body)["reply"], "Done, sir. I am Vantorix, now with the Sonia voice. How do I sound?")
      << voice.body;
  // The server runs inside this process, so the test can read the state its request changed.
  EXPECT_EQ(voices::current().key, "sonia");

  auto persona = srv.post("/api/command", R"({"text":"masti mode band karo","mode":"chat"})");
  ASSERT_EQ(persona.status, 200);
  // Only a non-empty reply is required here; the mode below is the real check.
  EXPECT_FALSE(nlohmann::json::parse(persona.body)["reply"].get<std::string>().empty()) << persona.body;
  EXPECT_EQ(persona::mode(), "assistant");
}
