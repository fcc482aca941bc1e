#include "core/speech/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/json_io.h"
#include "base/text.h"
#include "base/testing/temp_dir.h"
#include "core/speech/ears.h"
#include "core/speech/neural_voice.h"
#include "core/speech/sound_file.h"
#include "platform/fake/audio_fake.h"
#include "settings/config.h"

using base::testing::ScopedEnv;
using base::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Real MP3 audio, made once, cut or padded to the size a test asks for.
std::string mp3_of_size(size_t n) {
  static const std::string made = [] {
    TempDir d;
    std::vector<float> tone(2400);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(static_cast<float>(i) * 0.1f);
    std::string p = (d.path() / "t.mp3").string();
    sound_file::write(p, tone, 24000, "mp3");
    return json_io::read_bytes(p).value();
  }();
  std::string out = made.substr(0, n);
  out.resize(n, '\0');
  return out;
}

// A WAV file of exactly n bytes (n >= 44): the size test needs a decodable file of any size.
std::string wav_of_size(size_t n) {
  std::string w = sound_file::wav(std::vector<std::int16_t>((n - 44 + 1) / 2, 1000), 22050, 1);
  w.resize(n);
  return w;
}

// Leaves `bytes` in the file it is given, and remembers the calls.
struct BytesVoice : speech::NeuralVoice {
  std::string bytes;
  bool fail = false;
  struct Call {
    std::string text, voice, rate, pitch, path;
  };
  std::vector<Call> calls;
  void save(const std::string& text, const std::string& voice, const std::string& rate, const std::string& pitch,
            const std::string& path) override {
    calls.push_back({text, voice, rate, pitch, path});
    if (fail) throw std::runtime_error("unreachable");
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

class VoiceTest : public testing::Test {
 protected:
  void SetUp() override {
    config::_reset_for_tests(program.path().string());
    speech::set_neural_voice(neural);
    platform::set_audio(audio);
    audio->set_devices({{"Built-in Mic", "ALSA", 2, 0},
                        {"HDMI Speakers", "ALSA", 0, 2},
                        {"USB Speakers", "PulseAudio", 0, 2},
                        {"speakers", "JACK", 0, 2},
                        {"USB Mic", "PulseAudio", 1, 0}});
    speech::SPEAK_RUN_FN = [this](const std::vector<std::string>& argv, const process::Options& o) {
      spoken.push_back({argv, o.input.value_or("")});
      process::Result r;
      r.started = true;
      r.code = 0;
      return r;
    };
  }
  void TearDown() override {
    speech::set_neural_voice(nullptr);
    platform::set_audio(nullptr);
    speech::VOICE_SPEC_FN = voices::current;
    speech::SPEAK_RUN_FN = [](const std::vector<std::string>& a, const process::Options& o) { return process::run(a, o); };
  }

  TempDir program;
  std::shared_ptr<BytesVoice> neural = std::make_shared<BytesVoice>();
  std::shared_ptr<platform::FakeAudio> audio = std::make_shared<platform::FakeAudio>();
  std::vector<std::pair<std::vector<std::string>, std::string>> spoken;
};

std::vector<std::int16_t> level(std::int16_t v, size_t n = 1600) { return std::vector<std::int16_t>(n, v); }

}  // namespace

TEST_F(VoiceTest, SpeaksWithTheNeuralVoiceAndFallsBackToTheSystemVoice) {
  speech::Voice v;
  v.say("");
  EXPECT_TRUE(neural->calls.empty());
  EXPECT_TRUE(spoken.empty());

  neural->bytes = wav_of_size(200);
  v.say("Hello there.");
  ASSERT_EQ(audio->played().size(), 1u);
  EXPECT_EQ(audio->played()[0].rate, 22050);
  EXPECT_EQ(audio->played()[0].channels, 1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(audio->played()[0].device));
  EXPECT_TRUE(spoken.empty());
  ASSERT_EQ(neural->calls.size(), 1u);
  EXPECT_EQ(neural->calls[0].voice, "en-US-AvaMultilingualNeural");
  EXPECT_EQ(neural->calls[0].rate, "+5%");
  EXPECT_TRUE(text::endswith(neural->calls[0].path, ".mp3"));
  EXPECT_FALSE(fs::exists(neural->calls[0].path));

  neural->bytes = wav_of_size(199);
  v.say("Hello there.");
  EXPECT_EQ(audio->played().size(), 1u);
  ASSERT_EQ(spoken.size(), 1u);
  EXPECT_EQ(spoken[0].first, (std::vector<std::string>{"espeak-ng", "-s", "185"}));
  EXPECT_EQ(spoken[0].second, "Hello there.");
  EXPECT_FALSE(fs::exists(neural->calls[1].path));

  // A synthesis failure, a file that does not decode, and no device all end in the system voice.
  neural->fail = true;
  speech::Voice(150).say("One.");
  neural->fail = false;
  neural->bytes = std::string(500, 'x');
  v.say("Two.");
  neural->bytes = mp3_of_size(2000);
  audio->fail = true;
  v.say("Three.");
  audio->fail = false;
  // The online voice's MP3 itself decodes and plays.
  v.say("Five.");
  ASSERT_EQ(audio->played().size(), 2u);
  EXPECT_EQ(audio->played()[1].rate, 24000);
  EXPECT_GT(audio->played()[1].samples.size(), 1000u);
  ASSERT_EQ(spoken.size(), 4u);
  EXPECT_EQ(spoken[1].first[2], "150");
  for (const auto& c : neural->calls) EXPECT_FALSE(fs::exists(c.path)) << c.path;

  // A system voice that cannot run is not an error either.
  speech::SPEAK_RUN_FN = [](const std::vector<std::string>&, const process::Options&) -> process::Result {
    throw std::runtime_error("no espeak");
  };
  EXPECT_NO_THROW(v.say("Four."));
}

TEST_F(VoiceTest, AnUnreadableActiveVoiceFallsBackToTheOlderSettingOrAva) {
  neural->bytes = mp3_of_size(1000);
  speech::VOICE_SPEC_FN = []() -> voices::Spec { throw std::runtime_error("broken"); };
  speech::Voice().say("Hi.");
  ASSERT_EQ(neural->calls.size(), 1u);
  EXPECT_EQ(neural->calls[0].voice, "en-US-AvaMultilingualNeural");
  EXPECT_EQ(neural->calls[0].rate, "+0%");
  EXPECT_EQ(neural->calls[0].pitch, "+0Hz");
  ScopedEnv tts("TTS_VOICE", "en-GB-RyanNeural");
  ScopedEnv rate("TTS_RATE", "+50%");
  speech::Voice().say("Hi.");
  EXPECT_EQ(neural->calls[1].voice, "en-GB-RyanNeural");
  EXPECT_EQ(neural->calls[1].rate, "+0%");
}

TEST_F(VoiceTest, TheSpeakerDeviceSetting) {
  neural->bytes = mp3_of_size(1000);
  struct Case {
    const char* setting;
    bool plays;
    long device;  // as the library resolved it; -1 for the default
  };
  const Case cases[] = {
      {"3", true, 3},
      {"", true, -1},
      {"-1", false, 0},          // passed on as index -1, which the library refuses
      {"--3", false, 0},         // not a number
      {"hdmi", true, 1},         // one output matches
      {"usb", true, 2},          // the input "USB Mic" does not count
      {"Speakers", true, 3},     // several match; one is named exactly so
      {"alsa", true, 1},         // the host interface's name counts too
      {"pulse usb", false, 0},   // parts must come in order
      {"nothing", false, 0},
  };
  for (const auto& c : cases) {
    ScopedEnv dev("SPEAKER_DEVICE", c.setting);
    size_t before = audio->played().size();
    EXPECT_EQ(speech::Voice()._edge("Hi."), c.plays) << c.setting;
    if (c.plays) {
      ASSERT_EQ(audio->played().size(), before + 1) << c.setting;
      EXPECT_EQ(audio->played().back().resolved, c.device) << c.setting;
    }
  }
  EXPECT_EQ(speech::_device_of(3), platform::DeviceChoice(3L));
  EXPECT_EQ(speech::_device_of("Speakers 2"), platform::DeviceChoice(std::string("Speakers 2")));
  EXPECT_EQ(speech::_device_of(nullptr), platform::DeviceChoice(std::monostate{}));
  EXPECT_THROW(speech::_device_of("--3"), std::invalid_argument);
  // Two "speakers" devices named exactly so: the query cannot choose.
  audio->set_devices({{"Speakers", "ALSA", 0, 2}, {"speakers", "JACK", 0, 2}});
  EXPECT_THROW(platform::find_device(audio->devices(), "speakers", false), platform::AudioError);
}

TEST_F(VoiceTest, RecordingForAFixedTime) {
  std::string wav = ears::record();
  ASSERT_EQ(wav.size(), 44u + 80000u * 2);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(wav[at])) |
                                     static_cast<unsigned>(static_cast<unsigned char>(wav[at + 1])) << 8; };
  EXPECT_EQ(u16(22), 1u);                                   // mono
  EXPECT_EQ(u16(24) | (u16(26) << 16), 16000u);             // frame rate
  EXPECT_EQ(u16(34), 16u);                                  // bits per sample
  EXPECT_EQ(audio->opened().back().rate, 16000);

  ScopedEnv mic("MIC_DEVICE", "4");
  (void)ears::record(0.5, 8000);
  EXPECT_EQ(audio->opened().back().device, platform::DeviceChoice(4L));
  ScopedEnv mic2("MIC_DEVICE", "--4");
  (void)ears::record(0.1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(audio->opened().back().device));
  ScopedEnv mic3("MIC_DEVICE", "no such mic");
  EXPECT_THROW(ears::record(0.1), platform::AudioError);
  EXPECT_THROW(ears::record_until_silence(), platform::AudioError);
}

TEST_F(VoiceTest, RecordingUntilSilence) {
  auto frames = [](const std::string& wav) { return wav.empty() ? 0 : (wav.size() - 44) / 2; };
  // Speech in the first block only: that block and seven quiet ones.
  audio->push_block(level(5000));
  EXPECT_EQ(frames(ears::record_until_silence()), 12800u);
  EXPECT_EQ(audio->blocks_read(), 8u);
  EXPECT_EQ(audio->opened().back().block, 1600);

  // Ten seconds of silence: every block read, no file at all. A block exactly at the limit is quiet.
  for (int i = 0; i < 100; ++i) audio->push_block(level(160));
  size_t before = audio->blocks_read();
  EXPECT_EQ(ears::record_until_silence(), "");
  EXPECT_EQ(audio->blocks_read() - before, 100u);

  // Silence before speech is kept; a loud block starts the quiet count again.
  for (int i = 0; i < 20; ++i) audio->push_block(level(0));
  audio->push_block(level(-3000));
  for (int i = 0; i < 5; ++i) audio->push_block(level(10));
  audio->push_block(level(3000));
  EXPECT_EQ(frames(ears::record_until_silence()), (20u + 1 + 5 + 1 + 7) * 1600);

  // The length limit: 2.5 s is 25 blocks; under 0.1 s reads none.
  for (int i = 0; i < 40; ++i) audio->push_block(level(4000));
  EXPECT_EQ(frames(ears::record_until_silence(2.5)), 25u * 1600);
  before = audio->blocks_read();
  EXPECT_EQ(ears::record_until_silence(0.05), "");
  EXPECT_EQ(audio->blocks_read(), before);
}

TEST_F(VoiceTest, ListingTheMicrophones) {
  EXPECT_EQ(ears::list_mics(), (std::vector<std::string>{"Built-in Mic", "USB Mic"}));
  audio->set_devices({{"HDMI", "ALSA", 0, 2}});
  EXPECT_TRUE(ears::list_mics().empty());
  audio->fail = true;
  auto said = ears::list_mics();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("(could not list mics: ", 0), 0u) << said[0];
}
