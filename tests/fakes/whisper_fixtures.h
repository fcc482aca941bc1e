#pragma once
// Whisper's verbose transcription replies as the fakes send them: a transcript, its language and
// segments with chosen confidence figures.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fakes {

struct Segment {
  double avg_logprob = -0.2;
  double no_speech_prob = 0.02;
  double compression_ratio = 1.1;
};

inline nlohmann::ordered_json whisper_reply(const std::string& text, const std::vector<Segment>& segments = {Segment{}},
                                            const std::string& language = "english") {
  nlohmann::ordered_json segs = nlohmann::ordered_json::array();
  int id = 0;
  for (const auto& s : segments)
    segs.push_back({{"id", id++},
                    {"text", text},
                    {"avg_logprob", s.avg_logprob},
                    {"no_speech_prob", s.no_speech_prob},
                    {"compression_ratio", s.compression_ratio}});
  return {{"task", "transcribe"}, {"language", language}, {"duration", 1.5}, {"text", text}, {"segments", segs}};
}

// A recording of the given size (the service never looks inside it here).
inline std::string wav_of(size_t bytes) {
  std::string w = "RIFF";
  w.resize(bytes, '\x01');
  return w;
}

}  // namespace fakes
