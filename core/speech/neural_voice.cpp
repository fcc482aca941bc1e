/*
 * Keeps one process-wide client behind a mutex; callers get their own shared_ptr, so a replaced
 * client lives until its last holder lets go.
 */
#include "core/speech/neural_voice.h"

#include <mutex>

namespace speech {
namespace {

class Unavailable : public NeuralVoice {
 public:
  void save(const std::string&, const std::string&, const std::string&, const std::string&,
            const std::string&) override {
    throw std::runtime_error("online voices are not available in this build");
  }
};

std::mutex g_mu;
std::shared_ptr<NeuralVoice>& slot() {
  static std::shared_ptr<NeuralVoice> s = std::make_shared<Unavailable>();
  return s;
}

}  // namespace

std::shared_ptr<NeuralVoice> neural_voice() {
  std::lock_guard<std::mutex> g(g_mu);
  return slot();
}

void set_neural_voice(std::shared_ptr<NeuralVoice> client) {
  std::lock_guard<std::mutex> g(g_mu);
  // Null becomes a new Unavailable, so the slot is never empty and save() can be called unchecked.
  slot() = client ? std::move(client) : std::make_shared<Unavailable>();
}

}  // namespace speech
