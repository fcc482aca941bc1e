#pragma once
// A stand-in for the online neural-voice client: records every call and leaves MP3 bytes in the
// file it was given (or fails when told to). Install it with speech::set_neural_voice().
#include <mutex>
#include <string>
#include <vector>

#include "core/speech/neural_voice.h"

namespace fakes {

class FakeVoice : public speech::NeuralVoice {
 public:
  struct Call {
    std::string text, voice, rate, pitch, path;
    bool file_existed = false;  // the path was already a file when the client was called
  };

  // Bytes written for a text: an MP3 frame header followed by the voice and the text, so a test
  // can tell which call made an answer.
  static std::string mp3_for(const std::string& voice, const std::string& text);

  void save(const std::string& text, const std::string& voice, const std::string& rate, const std::string& pitch,
            const std::string& mp3_path) override;

  std::vector<Call> calls() const;
  void fail(bool on);

 private:
  mutable std::mutex mu_;
  std::vector<Call> calls_;
  bool fail_ = false;
};

}  // namespace fakes
