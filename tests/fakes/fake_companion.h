#pragma once
// A companion-app phone on loopback: pairs with a bridge server, checks the signature of every
// command with the derived session key, answers each action from a fixture map and signs its
// replies. It can be told to misbehave per action.
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/ws_client.h"

namespace fakes {

class FakeCompanion {
 public:
  enum class Mode {
    normal,
    wrong_key,    // signs the reply with another key
    not_ok,       // "ok": false with the fixture's params
    unsupported,  // {"error": "unsupported", "message": ...}
    silent,       // never answers
    disconnect,   // closes the connection instead of answering
    not_object,   // sends [1,2] first, then answers
    ping,         // sends a ping first, then answers
    held,         // answers once release() is called
  };

  // Connects and pairs at once; welcome() or refused() tells how it went.
  FakeCompanion(int port, std::string id = "abc", std::string code = "123456", json device = json::object());
  ~FakeCompanion();

  void answer(const std::string& action, json reply);
  void misbehave(const std::string& action, Mode mode);
  // Lets the held answers go.
  void release();

  const json& challenge() const { return challenge_; }
  const json& welcome() const { return welcome_; }  // the welcome, or the error message
  bool paired() const { return paired_; }

  // Commands received, each {action, params (parsed)}, and whether every one verified.
  std::vector<json> commands() const;
  bool signatures_ok() const;
  // Other messages from the server (pongs).
  std::vector<json> others() const;
  // Blocks until `n` commands have arrived or 10 s pass.
  bool wait_commands(std::size_t n);
  // Blocks until the connection has ended or 10 s pass.
  bool wait_closed();

 private:
  void run();

  std::optional<ws::Client> c_;
  std::string code_, nonce_, key_;
  json challenge_, welcome_;
  bool paired_ = false;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, json> replies_;
  std::map<std::string, Mode> modes_;
  std::vector<json> commands_, others_;
  bool sigs_ok_ = true;
  bool closed_ = false;
  bool released_ = false, ending_ = false;
  std::thread t_;
};

}  // namespace fakes
