/*
 * Moves audio between files, memory and sample vectors through libsndfile. decode() reads a file
 * into interleaved floats, write() stores mono floats as WAV or MP3, and wav() builds a 16-bit WAV
 * in a string. For the last, the mem_ functions act as libsndfile's file operations on a Memory
 * passed as the user pointer.
 */
#include "core/speech/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace sound_file {
namespace {

// A growing byte string that libsndfile writes into.
struct Memory {
  std::string bytes;
  // Not negative, but a seek may put it past the end: a read there gives 0 bytes, and a write
  // fills the gap with zeros.
  sf_count_t pos = 0;
};

sf_count_t mem_length(void* u) { return static_cast<sf_count_t>(static_cast<Memory*>(u)->bytes.size()); }
sf_count_t mem_seek(sf_count_t off, int whence, void* u) {
  auto* m = static_cast<Memory*>(u);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : static_cast<sf_count_t>(m->bytes.size());
  m->pos = std::max<sf_count_t>(0, base + off);
  return m->pos;
}
sf_count_t mem_read(void* ptr, sf_count_t count, void* u) {
  auto* m = static_cast<Memory*>(u);
  sf_count_t left = std::max<sf_count_t>(0, static_cast<sf_count_t>(m->bytes.size()) - m->pos);
  sf_count_t n = std::min(count, left);
  if (n > 0) std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<size_t>(n));
  m->pos += n;
  return n;
}
sf_count_t mem_write(const void* ptr, sf_count_t count, void* u) {
  auto* m = static_cast<Memory*>(u);
  size_t end = static_cast<size_t>(m->pos + count);
  // Grows but does not shrink, so libsndfile can go back and rewrite the header: 4 bytes at
  // position 4 of 44 leave the size at 44.
  if (m->bytes.size() < end) m->bytes.resize(end);
  std::memcpy(m->bytes.data() + m->pos, ptr, static_cast<size_t>(count));
  m->pos += count;
  return count;
}
sf_count_t mem_tell(void* u) { return static_cast<Memory*>(u)->pos; }

}  // namespace

Decoded decode(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  // There is no handle after a failed open, and a null handle asks libsndfile for its last open
  // error.
  if (!f) throw Error(std::string("Error opening '") + path + "': " + sf_strerror(nullptr));
  Decoded d;
  d.channels = info.channels;
  d.rate = info.samplerate;
  std::vector<float> block(4096 * static_cast<size_t>(std::max(1, info.channels)));
  for (;;) {
    sf_count_t n = sf_readf_float(f, block.data(), 4096);
    if (n <= 0) break;
    // n counts frames, not floats: 100 stereo frames are 200 values.
    d.samples.insert(d.samples.end(), block.begin(), block.begin() + n * info.channels);
  }
  // The loop ends alike at the end of the file and on an error, so the error is asked for here.
  // Its text is copied before sf_close() ends the handle, and the throw comes after the close so
  // that the handle is released.
  int err = sf_error(f);
  std::string why = err ? sf_strerror(f) : "";
  sf_close(f);
  if (err) throw Error("Error decoding '" + path + "': " + why);
  return d;
}

std::string wav(const std::vector<std::int16_t>& samples, int rate, int channels) {
  Memory m;
  SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &m);
  if (!f) throw Error(std::string("Error making a WAV file: ") + sf_strerror(nullptr));
  // The count is in frames, and the division drops an incomplete last one: 5 samples in 2 channels
  // give 2 frames.
  sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels)));
  // Closing completes the sizes in the header, so the bytes are taken after it.
  sf_close(f);
  return m.bytes;
}

void write(const std::string& path, const std::vector<float>& samples, int rate, const std::string& format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  // Any string other than exactly "mp3" gives a 16-bit WAV.
  info.format = format == "mp3" ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) throw Error(std::string("Error writing '") + path + "': " + sf_strerror(nullptr));
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

}  // namespace sound_file
