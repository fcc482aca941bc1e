#pragma once
// Sound files through libsndfile: a whole file decoded into samples, and 16-bit PCM WAV made in
// memory.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace sound_file {

struct Decoded {
  std::vector<float> samples;  // interleaved, -1 to 1
  int channels = 0;
  int rate = 0;
};

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes a whole file (MP3, WAV, ...). Throws Error.
Decoded decode(const std::string& path);
// A RIFF WAV file of 16-bit little-endian samples.
std::string wav(const std::vector<std::int16_t>& samples, int rate, int channels);
// Tests: a file of this format ("mp3" or "wav") holding `samples` (mono). Throws Error.
void write(const std::string& path, const std::vector<float>& samples, int rate, const std::string& format);

}  // namespace sound_file
