#include "core/speech/ears.h"

#include <cmath>

#include "core/speech/sound_file.h"
#include "core/speech/voice.h"
#include "settings/config.h"

namespace ears {

platform::DeviceChoice _device() {
  try {
    return speech::_device_of(config::get("mic_device"));
  } catch (const std::exception&) {
    return std::monostate{};
  }
}

std::string record(double seconds, int samplerate) {
  long frames = static_cast<long>(std::floor(seconds * samplerate));
  auto samples = platform::audio().record(frames, samplerate, CHANNELS, _device());
  return sound_file::wav(samples, samplerate, CHANNELS);
}

std::string record_until_silence(double max_seconds, int samplerate, double silence_rms, double silence_tail) {
  long block = static_cast<long>(std::floor(0.1 * samplerate));
  long blocks = static_cast<long>(std::floor(max_seconds / 0.1));
  std::vector<std::int16_t> kept;
  double quiet = 0.0;
  bool speech = false;
  {
    auto in = platform::audio().open_input(samplerate, CHANNELS, block, _device());
    for (long i = 0; i < blocks; ++i) {
      std::vector<std::int16_t> b = in->read();
      kept.insert(kept.end(), b.begin(), b.end());
      double sum = 0;
      for (std::int16_t s : b) sum += static_cast<double>(s) * s;
      float loud = b.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(b.size())));
      if (loud > silence_rms) {
        speech = true;
        quiet = 0.0;
      } else if (speech) {
        quiet += 0.1;
        if (quiet >= silence_tail) break;
      }
    }
  }
  if (!speech) return "";
  return sound_file::wav(kept, samplerate, CHANNELS);
}

std::vector<std::string> list_mics() {
  try {
    std::vector<std::string> out;
    for (const auto& d : platform::audio().devices())
      if (d.max_input_channels > 0) out.push_back(d.name);
    return out;
  } catch (const std::exception& e) {
    return {std::string("(could not list mics: ") + e.what() + ")"};
  }
}

}  // namespace ears
