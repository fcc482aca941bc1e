#include "core/speech/voice.h"

#include <filesystem>
#include <stdexcept>

#include "base/print.h"
#include "base/pyprint.h"
#include "core/speech/neural_voice.h"
#include "core/speech/sound_file.h"
#include "platform/temp_files.h"
#include "settings/config.h"

namespace speech {
namespace {

namespace fs = std::filesystem;

// The synthesis file, removed whichever way the call ends.
struct TempMp3 {
  std::string path = platform::make_temp_file("vtx-voice-", ".mp3").string();
  ~TempMp3() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

}  // namespace

platform::DeviceChoice _device_of(const nlohmann::ordered_json& value) {
  if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) return std::monostate{};
  std::string t = pyprint::str(value);
  size_t minus = t.find_first_not_of('-');
  std::string digits = minus == std::string::npos ? "" : t.substr(minus);
  bool all_digits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
  if (!all_digits) return value.is_string() ? value.get<std::string>() : t;
  // Converted whole, as the setting stands: two minus signs do not make a number.
  if (value.is_number_integer()) return value.get<long>();
  if (minus > 1) throw std::invalid_argument("invalid literal for int() with base 10: '" + t + "'");
  return std::stol(t);
}

nlohmann::ordered_json Voice::_cfg(std::string_view key, const nlohmann::ordered_json& def) {
  try {
    auto v = config::get(key);
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return def;
    return v;
  } catch (const std::exception&) {
    return def;
  }
}

platform::DeviceChoice Voice::_device() { return _device_of(_cfg("speaker_device")); }

void Voice::say(std::string_view text) {
  if (text.empty()) return;
  if (_edge(text)) return;
  _sapi(text);
}

bool Voice::_edge(std::string_view text) {
  try {
    voices::Spec spec;
    try {
      spec = VOICE_SPEC_FN();
    } catch (const std::exception&) {
      auto v = _cfg("tts_voice", DEFAULT_VOICE);
      spec.voice = v.is_string() ? v.get<std::string>() : pyprint::str(v);
      spec.rate = "+0%";
      spec.pitch = "+0Hz";
    }
    TempMp3 tmp;
    neural_voice()->save(std::string(text), spec.voice, spec.rate, spec.pitch, tmp.path);
    std::error_code ec;
    if (!fs::is_regular_file(tmp.path, ec) || fs::file_size(tmp.path, ec) < 200 || ec) return false;
    sound_file::Decoded d = sound_file::decode(tmp.path);
    platform::audio().play(d.samples, d.channels, d.rate, _device());
    return true;
  } catch (const std::exception& e) {
    print::tagged("voice", "online voice failed, espeak instead: " + print::describe(e));
    return false;
  }
}

void Voice::_sapi(std::string_view text) {
  try {
    process::Options o;
    o.input = std::string(text);
    o.timeout = std::chrono::minutes(5);
    SPEAK_RUN_FN({"espeak-ng", "-s", std::to_string(rate_)}, o);
  } catch (const std::exception& e) {
    print::tagged("voice", "espeak failed: " + print::describe(e));
  }
}

}  // namespace speech
