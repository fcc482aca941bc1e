#include "tests/fakes/fake_companion.h"

#include "core/bridge/message.h"

namespace fakes {

using namespace std::chrono_literals;

FakeCompanion::FakeCompanion(int port, std::string id, std::string code, json device) : code_(std::move(code)) {
  ws::ClientOptions o;
  o.connect_timeout = 5s;
  o.read_timeout = 10min;
  c_.emplace(ws::Client::connect("ws://127.0.0.1:" + std::to_string(port) + "/", o));
  auto m = c_->read();
  if (!m) return;
  challenge_ = json::parse(m->data);
  nonce_ = challenge_.value("nonce", "");
  json hello = {{"type", "hello"}, {"proof", bridge::proof_for(code_, nonce_)}, {"from", id}, {"device", device}};
  c_->send_text(hello.dump());
  auto w = c_->read();
  if (!w) {
    closed_ = true;
    return;
  }
  welcome_ = json::parse(w->data);
  if (welcome_.value("type", "") != "welcome") {
    t_ = std::thread([this] { run(); });  // reads the close
    return;
  }
  paired_ = true;
  key_ = bridge::session_key(code_, nonce_, welcome_.value("token", ""));
  t_ = std::thread([this] { run(); });
}

FakeCompanion::~FakeCompanion() {
  {
    std::lock_guard<std::mutex> g(mu_);
    ending_ = true;
    cv_.notify_all();
  }
  if (c_) c_->interrupt();
  if (t_.joinable()) t_.join();
}

void FakeCompanion::answer(const std::string& action, json reply) {
  std::lock_guard<std::mutex> g(mu_);
  replies_[action] = std::move(reply);
}

void FakeCompanion::misbehave(const std::string& action, Mode mode) {
  std::lock_guard<std::mutex> g(mu_);
  modes_[action] = mode;
}

void FakeCompanion::release() {
  std::lock_guard<std::mutex> g(mu_);
  released_ = true;
  cv_.notify_all();
}

std::vector<json> FakeCompanion::commands() const {
  std::lock_guard<std::mutex> g(mu_);
  return commands_;
}
bool FakeCompanion::signatures_ok() const {
  std::lock_guard<std::mutex> g(mu_);
  return sigs_ok_;
}
std::vector<json> FakeCompanion::others() const {
  std::lock_guard<std::mutex> g(mu_);
  return others_;
}

bool FakeCompanion::wait_commands(std::size_t n) {
  std::unique_lock<std::mutex> g(mu_);
  return cv_.wait_for(g, 10s, [&] { return commands_.size() >= n; });
}

bool FakeCompanion::wait_closed() {
  std::unique_lock<std::mutex> g(mu_);
  return cv_.wait_for(g, 10s, [&] { return closed_; });
}

void FakeCompanion::run() {
  try {
    while (auto m = c_->read()) {
      json msg = json::parse(m->data, nullptr, false);
      if (!msg.is_object()) continue;
      if (msg.value("type", "") != "command") {
        std::lock_guard<std::mutex> g(mu_);
        others_.push_back(msg);
        cv_.notify_all();
        continue;
      }
      std::string action = msg.value("action", "");
      json reply = json::object();
      Mode mode = Mode::normal;
      {
        std::lock_guard<std::mutex> g(mu_);
        if (!bridge::verify(msg, key_)) sigs_ok_ = false;
        commands_.push_back({{"action", action}, {"params", json::parse(msg.value("params", "{}"))}});
        if (auto it = replies_.find(action); it != replies_.end()) reply = it->second;
        if (auto it = modes_.find(action); it != modes_.end()) mode = it->second;
        cv_.notify_all();
      }
      if (mode == Mode::silent) continue;
      if (mode == Mode::held) {
        std::unique_lock<std::mutex> g(mu_);
        cv_.wait(g, [&] { return released_ || ending_; });
        if (ending_) break;
      }
      if (mode == Mode::disconnect) {
        c_->close();
        break;
      }
      if (mode == Mode::not_object) c_->send_text("[1,2]");
      if (mode == Mode::ping) c_->send_text(R"({"type":"ping"})");
      if (mode == Mode::unsupported) reply = {{"error", "unsupported"}, {"message", "update the app"}};
      json r = bridge::make(msg.value("to", ""), "pc", "response", action, reply, msg.value("id", ""));
      if (mode == Mode::not_ok) r["ok"] = false;
      bridge::sign(r, mode == Mode::wrong_key ? std::string(64, '0') : key_);
      c_->send_text(r.dump());
    }
  } catch (const std::exception&) {
  }
  if (c_) c_->interrupt();
  std::lock_guard<std::mutex> g(mu_);
  closed_ = true;
  cv_.notify_all();
}

}  // namespace fakes
