/*
 * Records each synthesis call and writes predictable bytes to the requested path, or throws when
 * told to fail.
 */
#include "tests/fakes/fake_voice.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fakes {

std::string FakeVoice::mp3_for(const std::string& voice, const std::string& text) {
  return std::string("\xFF\xFB\x90\x44", 4) + voice + "|" + text;
}

void FakeVoice::save(const std::string& text, const std::string& voice, const std::string& rate,
                     const std::string& pitch, const std::string& mp3_path) {
  bool failing;
  {
    std::lock_guard<std::mutex> g(mu_);
    std::error_code ec;
    // Recorded before the failure test, so failed calls are listed too, and before the file is
    // opened, which would create it and spoil file_existed.
    calls_.push_back({text, voice, rate, pitch, mp3_path, std::filesystem::is_regular_file(mp3_path, ec)});
    failing = fail_;
  }
  // Thrown before the file is opened, so an existing one keeps its content.
  if (failing) throw std::runtime_error("no answer from the voice service");
  std::ofstream out(mp3_path, std::ios::binary | std::ios::trunc);
  out << mp3_for(voice, text);
  if (!out) throw std::runtime_error("cannot write " + mp3_path);
}

std::vector<FakeVoice::Call> FakeVoice::calls() const {
  std::lock_guard<std::mutex> g(mu_);
  return calls_;
}

void FakeVoice::fail(bool on) {
  std::lock_guard<std::mutex> g(mu_);
  fail_ = on;
}

}  // namespace fakes
