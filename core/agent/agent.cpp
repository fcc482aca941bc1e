#include "core/agent/agent.h"

#include <exception>

#include "settings/config.h"
#include "base/print.h"
#include "base/text.h"
#include "core/agent/frame.h"

namespace agent {
namespace {

constexpr std::size_t WORK_KEEP = 10;
constexpr std::size_t CHAT_KEEP = 14;
constexpr std::size_t SPOKEN_KEEP = 8;
// Answer of a ready agent while the router and the model chain are not in this build.
constexpr const char* NOT_YET = "I cannot do that yet, sir.";

std::string offline(const std::string& why) { return "Assistant offline: " + why; }

bool kept_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U' ' ||
         (c >= 0x0900 && c <= 0x097F) || text::isspace(c);
}

}  // namespace

Agent::Agent() {
  try {
    if (config::attrs().GEMINI_KEYS.empty()) {
      error_ = "no_key";
    } else {
      ready_ = true;
    }
  } catch (const std::exception& e) {
    error_ = print::describe(e);
  }
}

bool Agent::ready() const { return ready_; }
std::string Agent::error() const { return error_; }

std::string Agent::do_(const std::string& text) {
  stop_.store(false);
  if (!ready_) return offline(error_);
  PcLockHold hold(_pc_lock, PC_LOCK_WAIT);
  if (!hold) return std::string(PC_BUSY_REPLY);
  std::string reply = NOT_YET;
  remember_work(text, reply);
  return reply;
}

std::string Agent::chat(const std::string& text) {
  if (!ready_) return offline(error_);
  std::string reply = NOT_YET;
  std::lock_guard<std::mutex> g(mu_);
  chat_.emplace_back("user", text);
  chat_.emplace_back("model", reply);
  while (chat_.size() > CHAT_KEEP) chat_.pop_front();
  return reply;
}

std::string Agent::transcribe(const std::string& wav) { return hear(wav).text; }

Agent::Heard Agent::hear(const std::string& wav) {
  if (HEAR_FN) return HEAR_FN(wav);
  return {"", "", "", last_stt()};
}

std::string Agent::last_stt() const {
  std::lock_guard<std::mutex> g(mu_);
  return last_stt_;
}

std::set<std::string> Agent::words_of(const std::string& t) {
  std::u32string kept;
  for (char32_t c : text::to_u32(text::lower(t)))
    if (kept_char(c)) kept.push_back(c);
  auto parts = text::split(text::to_utf8(kept));
  return {parts.begin(), parts.end()};
}

void Agent::record_spoken(const std::string& t) {
  auto words = words_of(t);
  if (words.size() < 2) return;
  std::lock_guard<std::mutex> g(mu_);
  spoken_.push_back(std::move(words));
  while (spoken_.size() > SPOKEN_KEEP) spoken_.pop_front();
}

bool Agent::is_echo(const std::string& heard) const {
  auto words = words_of(heard);
  if (words.size() < 2) return false;
  std::lock_guard<std::mutex> g(mu_);
  for (const auto& said : spoken_) {
    std::size_t shared = 0;
    for (const auto& w : words) shared += said.count(w);
    if (static_cast<double>(shared) >= 0.55 * static_cast<double>(words.size())) return true;
  }
  return false;
}

std::string Agent::stop() {
  stop_.store(true);
  return "Stopped, sir.";
}

void Agent::clear_chat() {
  std::lock_guard<std::mutex> g(mu_);
  chat_.clear();
}

std::vector<std::pair<std::string, std::string>> Agent::work() const {
  std::lock_guard<std::mutex> g(mu_);
  return {work_.begin(), work_.end()};
}

void Agent::remember_work(const std::string& text, const std::string& reply) {
  std::lock_guard<std::mutex> g(mu_);
  work_.emplace_back(text, reply);
  while (work_.size() > WORK_KEEP) work_.pop_front();
}

Agent::json Agent::work_turns(const std::string& text) const {
  json turns = json::array();
  for (const auto& [said, reply] : work()) {
    turns.push_back({{"role", "user"}, {"parts", json::array({{{"text", said}}})}});
    turns.push_back({{"role", "model"}, {"parts", json::array({{{"text", reply}}})}});
  }
  turns.push_back({{"role", "user"}, {"parts", json::array({{{"text", text}}})}});
  return turns;
}

std::vector<std::pair<std::string, std::string>> Agent::chat_log() const {
  std::lock_guard<std::mutex> g(mu_);
  return {chat_.begin(), chat_.end()};
}

}  // namespace agent
