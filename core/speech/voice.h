#pragma once
// Speaking a text on the PC's own loudspeaker: the chosen online neural voice, decoded and
// played on the `speaker_device` output, else the system voice (espeak-ng). Making a Voice opens
// no device; each say() blocks its caller until the text has been spoken.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/process.h"
#include "core/speech/voices.h"
#include "platform/audio.h"

namespace speech {

inline constexpr const char* DEFAULT_VOICE = "en-US-AvaMultilingualNeural";

// Test seams: the active voice, and the runner of the system voice.
inline std::function<voices::Spec()> VOICE_SPEC_FN = voices::current;
inline std::function<process::Result(const std::vector<std::string>&, const process::Options&)> SPEAK_RUN_FN =
    [](const std::vector<std::string>& argv, const process::Options& o) { return process::run(argv, o); };

class Voice {
 public:
  explicit Voice(int rate = 185) : rate_(rate) {}
  // Speaks the text and returns when it has been spoken; an empty text does nothing.
  void say(std::string_view text);
  // The online neural voice path: true when the text was synthesised and played to the end.
  bool _edge(std::string_view text);
  // The system voice; every failure is swallowed.
  void _sapi(std::string_view text);
  // A setting's value, `def` when it is unset, empty or unreadable.
  nlohmann::ordered_json _cfg(std::string_view key, const nlohmann::ordered_json& def = nullptr);
  // The output device of `speaker_device`; throws for a value that looks like an index but is none.
  platform::DeviceChoice _device();
  int rate() const { return rate_; }

 private:
  int rate_;
};

// The device a setting names: unset or empty -> the default; a text of digits after any leading
// "-" signs -> that index (throws std::invalid_argument when it does not convert); else a name query.
platform::DeviceChoice _device_of(const nlohmann::ordered_json& value);

}  // namespace speech
