#pragma once
// A fake of the screen-recording application's WebSocket server (protocol version 5) on
// 127.0.0.1: Hello (with a login challenge when it has a password), Identify checked, then
// GetVersion, GetRecordStatus, StartRecord and StopRecord answered from a small recording state.
// It records what each connection sent.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fakes {

struct ObsScript {
  std::optional<std::string> password;   // set: the Hello asks for a login
  bool hello_without_d = false;          // the Hello carries no `d`
  std::optional<std::string> raw_hello;  // sent instead of the Hello, as it stands
  bool events_first = false;             // an event before the Identified and before each response
  // A request type whose every answer is a refusal with this status (no comment/code when empty).
  std::string refuse;
  nlohmann::ordered_json refuse_status = nlohmann::ordered_json::object();
  bool stop_without_path = false;
  // The recording state.
  bool recording = false;
  double duration_ms = 0;
  double bytes = 0;
  bool omit_counters = false;            // GetRecordStatus answers outputActive only
  std::string output_path = "/home/user/Videos/rec.mkv";
};

struct ObsConnection {
  std::vector<nlohmann::ordered_json> sent;  // every message the client sent, in order
  bool identified = false;
  // The requestTypes the client asked.
  std::vector<std::string> requests() const;
  std::optional<nlohmann::ordered_json> identify() const;
};

class FakeObs {
 public:
  explicit FakeObs(ObsScript script = {});
  ~FakeObs();
  FakeObs(const FakeObs&) = delete;
  FakeObs& operator=(const FakeObs&) = delete;

  int port() const;
  std::vector<ObsConnection> connections() const;
  // Every request type asked, over all connections, in order.
  std::vector<std::string> requests() const;
  bool recording() const;
  // The fixed challenge and salt of its Hello.
  static const char* CHALLENGE;
  static const char* SALT;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace fakes
