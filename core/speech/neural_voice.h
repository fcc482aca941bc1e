#pragma once
// The online neural-voice client: speaks a text with a named voice, rate and pitch and leaves the
// MP3 audio in a file the caller names. The wire client is installed by the speech component;
// until then the stand-in fails, so callers take their "no audio" path.
#include <memory>
#include <stdexcept>
#include <string>

namespace speech {

class NeuralVoice {
 public:
  virtual ~NeuralVoice() = default;
  // Writes MP3 audio to `mp3_path` (replacing what is there). Throws on any failure.
  virtual void save(const std::string& text, const std::string& voice, const std::string& rate,
                    const std::string& pitch, const std::string& mp3_path) = 0;
};

// The client in use.
std::shared_ptr<NeuralVoice> neural_voice();
// Installs a client; nullptr puts the stand-in back.
void set_neural_voice(std::shared_ptr<NeuralVoice> client);

}  // namespace speech
