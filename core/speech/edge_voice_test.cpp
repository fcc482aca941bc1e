#include "core/speech/edge_voice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/json_io.h"
#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "base/wall_clock.h"
#include "settings/config.h"
#include "tests/fakes/fake_edge_voice.h"

using namespace std::chrono_literals;
using base::testing::ScopedEnv;
using base::testing::TempDir;
namespace fs = std::filesystem;

namespace {

class EdgeVoiceTest : public testing::Test {
 protected:
  void SetUp() override {
    config::_reset_for_tests(program.path().string());
    speech::_edge_reset_clock();
    speech::EDGE_CLOCK_FN = [this] { return clock; };
  }
  void TearDown() override {
    speech::EDGE_CLOCK_FN = wall_clock::now;
    speech::_edge_reset_clock();
  }
  std::string out() const { return (dir.path() / "out.mp3").string(); }
  std::string file() const { return json_io::read_bytes(out()).value_or("<none>"); }

  TempDir program;
  TempDir dir;
  double clock = 1800000123.4;
};

}  // namespace

TEST(EdgeVoiceWire, TokenSsmlAndDates) {
  EXPECT_EQ(speech::sec_ms_gec(1800000123.4, "6A5AA1D4EAFF4E9FB37E23D68491D6F4"),
            "FF4C72425863FDF9E7916FF23CB0CDF80CB5C3B2162FC8B03C37EFEB82BB6C89");
  // The same five-minute window gives the same value.
  EXPECT_EQ(speech::sec_ms_gec(1800000123.4, "T"), speech::sec_ms_gec(1800000000.0 + 299, "T"));
  EXPECT_EQ(speech::ssml("Tom & 'Jerry' <b>\x01\"", "a'b", "+5%", "+0Hz"),
            "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'><voice "
            "name='a&apos;b'><prosody pitch='+0Hz' rate='+5%' volume='+0%'>Tom &amp; &apos;Jerry&apos; "
            "&lt;b&gt;&quot;</prosody></voice></speak>");
  EXPECT_EQ(speech::_http_date("Sat, 19 Dec 2026 08:12:45 GMT"), 1797667965.0);
  EXPECT_FALSE(speech::_http_date("yesterday"));
  EXPECT_FALSE(speech::_http_date("Sat, 31 Feb 2026 08:12:45 GMT"));
}

TEST_F(EdgeVoiceTest, OneSynthesisOnTheWire) {
  fakes::FakeEdgeVoice fake;
  ScopedEnv url("EDGE_VOICE_URL", fake.url());
  speech::EdgeVoice().save("Hello & bye.", "en-US-AvaMultilingualNeural", "+5%", "+0Hz", out());
  EXPECT_EQ(file(), fakes::FakeEdgeVoice::default_audio());

  ASSERT_EQ(fake.count(), 1u);
  auto c = fake.connections()[0];
  EXPECT_EQ(c.target.rfind("/edge/v1?TrustedClientToken=6A5AA1D4EAFF4E9FB37E23D68491D6F4&Sec-MS-GEC=", 0), 0u)
      << c.target;
  EXPECT_EQ(c.query("Sec-MS-GEC"), "FF4C72425863FDF9E7916FF23CB0CDF80CB5C3B2162FC8B03C37EFEB82BB6C89");
  EXPECT_EQ(c.query("Sec-MS-GEC-Version"), "1-143.0.3650.75");
  std::string id = c.query("ConnectionId").value_or("");
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(c.header("Origin"), "chrome-extension://jdiccldimpdaibmpdkjnbmckianbfold");
  EXPECT_EQ(c.header("Pragma"), "no-cache");
  EXPECT_EQ(c.header("Cache-Control"), "no-cache");
  std::string ua = c.header("User-Agent").value_or("");
  EXPECT_NE(ua.find("Chrome/143.0.0.0"), std::string::npos) << ua;
  EXPECT_NE(ua.find("Edg/143.0.0.0"), std::string::npos) << ua;

  ASSERT_EQ(c.frames.size(), 2u);
  EXPECT_FALSE(c.frames[0].binary);
  EXPECT_EQ(c.frames[0].header("Path"), "speech.config");
  EXPECT_EQ(c.frames[0].header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(c.frames[0].header("X-Timestamp"), "Fri Jan 15 2027 08:02:03 GMT+0000 (Coordinated Universal Time)");
  EXPECT_EQ(c.frames[0].body(),
            R"({"context":{"synthesis":{"audio":{"metadataoptions":{"sentenceBoundaryEnabled":"false","wordBoundaryEnabled":"true"},"outputFormat":"audio-24khz-48kbitrate-mono-mp3"}}}})");
  EXPECT_EQ(c.frames[1].header("Path"), "ssml");
  EXPECT_EQ(c.frames[1].header("X-RequestId"), id);
  EXPECT_EQ(c.frames[1].header("Content-Type"), "application/ssml+xml");
  EXPECT_EQ(c.frames[1].body(), speech::ssml("Hello & bye.", "en-US-AvaMultilingualNeural", "+5%", "+0Hz"));

  // A new connection id for each synthesis, and the settings change the address.
  ScopedEnv token("EDGE_VOICE_TOKEN", "TOK");
  ScopedEnv version("EDGE_VOICE_VERSION", "150.1.2.3");
  speech::EdgeVoice().save("Hi.", "v", "+0%", "+0Hz", out());
  auto d = fake.connections().at(1);
  EXPECT_NE(d.query("ConnectionId"), id);
  EXPECT_EQ(d.query("TrustedClientToken"), "TOK");
  EXPECT_EQ(d.query("Sec-MS-GEC"), speech::sec_ms_gec(clock, "TOK"));
  EXPECT_EQ(d.query("Sec-MS-GEC-Version"), "1-150.1.2.3");
  EXPECT_NE(d.header("User-Agent").value_or("").find("Edg/150.0.0.0"), std::string::npos);
}

TEST_F(EdgeVoiceTest, ARefusalForTheClockIsRetriedOnceWithTheServersTime) {
  fakes::FakeEdgeVoice fake;
  ScopedEnv url("EDGE_VOICE_URL", fake.url());
  fake.push({.kind = fakes::EdgeScript::refuse, .status = 403, .date = "Sat, 19 Dec 2026 08:12:45 GMT"});
  speech::EdgeVoice().save("Hello.", "v", "+0%", "+0Hz", out());
  EXPECT_EQ(file(), fakes::FakeEdgeVoice::default_audio());
  ASSERT_EQ(fake.count(), 2u);
  EXPECT_EQ(fake.connections()[1].query("Sec-MS-GEC"), speech::sec_ms_gec(1797667965.0, "6A5AA1D4EAFF4E9FB37E23D68491D6F4"));
  // The correction stays for the next synthesis.
  speech::EdgeVoice().save("Hello.", "v", "+0%", "+0Hz", out());
  EXPECT_EQ(fake.connections()[2].query("Sec-MS-GEC"), fake.connections()[1].query("Sec-MS-GEC"));

  // Refused twice, or refused for another reason: no more tries.
  fake.push({.kind = fakes::EdgeScript::refuse, .status = 403, .date = "Sat, 19 Dec 2026 08:12:45 GMT"});
  fake.push({.kind = fakes::EdgeScript::refuse, .status = 403, .date = "Sat, 19 Dec 2026 08:12:45 GMT"});
  EXPECT_THROW(speech::EdgeVoice().save("Hello.", "v", "+0%", "+0Hz", out()), std::exception);
  EXPECT_EQ(fake.count(), 5u);
  fake.push({.kind = fakes::EdgeScript::refuse, .status = 500});
  EXPECT_THROW(speech::EdgeVoice().save("Hello.", "v", "+0%", "+0Hz", out()), std::exception);
  EXPECT_EQ(fake.count(), 6u);
}

TEST_F(EdgeVoiceTest, FailuresWriteNothing) {
  fakes::FakeEdgeVoice fake;
  ScopedEnv url("EDGE_VOICE_URL", fake.url());
  speech::EdgeTimeouts quick{.connect = 2000ms, .silence = 300ms, .total = 5000ms};
  const std::pair<fakes::EdgeScript::Kind, const char*> cases[] = {
      {fakes::EdgeScript::early_close, "closed the connection before the end of the turn"},
      {fakes::EdgeScript::no_audio, "sent no audio"},
      {fakes::EdgeScript::bad_header, "header longer than its frame"},
      {fakes::EdgeScript::silence, "nothing received within 300 ms"},
  };
  for (const auto& [kind, why] : cases) {
    std::ofstream(out(), std::ios::binary) << "old";
    fake.push({.kind = kind});
    try {
      speech::EdgeVoice(quick).save("Hello.", "v", "+0%", "+0Hz", out());
      ADD_FAILURE() << kind;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
    EXPECT_EQ(file(), "old") << kind;
  }

  fakes::FakeEdgeVoice tls(fakes::FakeEdgeVoice::Tls::self_signed);
  ScopedEnv tls_url("EDGE_VOICE_URL", tls.url());
  EXPECT_THROW(speech::EdgeVoice(quick).save("Hello.", "v", "+0%", "+0Hz", out()), std::exception);
  EXPECT_EQ(file(), "old");
  EXPECT_EQ(tls.count(), 0u);
}
