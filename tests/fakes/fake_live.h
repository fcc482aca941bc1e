#pragma once
// A fake of the Gemini live service (BidiGenerateContent) on 127.0.0.1: a WebSocket server that
// records each connection's upgrade request and every message the client sent, and plays each
// connection from a script: the upgrade refused, the setup answered with setupComplete or a
// close, then steps (messages in text or binary frames, waits for what the client sends, pings,
// pauses, a clean close or a dropped connection).
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace fakes {

struct LiveStep {
  enum Kind { send, wait_for, ping, pause, close, drop } kind = send;
  std::string data;  // send: the message; wait_for: a text the client's message must contain
  int code = 1000;   // close
  std::string reason;
  std::chrono::milliseconds time{0};  // pause: how long; wait_for: how long at most (0: 10 s)

  static LiveStep message(const nlohmann::ordered_json& m) { return {send, m.dump(), 1000, "", {}}; }
  static LiveStep wait(std::string part) { return {wait_for, std::move(part), 1000, "", {}}; }
  static LiveStep closing(int code, std::string reason = "") { return {close, "", code, std::move(reason), {}}; }
  static LiveStep sleep(std::chrono::milliseconds d) { return {pause, "", 1000, "", d}; }
  static LiveStep pinging() { return {ping, "", 1000, "", {}}; }
  static LiveStep dropping() { return {drop, "", 1000, "", {}}; }
};

struct LiveScript {
  int upgrade_status = 101;      // anything else refuses the upgrade with that HTTP status
  bool refuse_header_key = false;  // 401 when the key came in the x-goog-api-key header
  enum Setup { complete, refuse, silent } setup = complete;
  int refuse_code = 1011;        // for `refuse`: the close answering the setup
  std::string refuse_reason;
  bool binary_frames = false;    // the service's JSON in binary frames
  std::vector<LiveStep> steps;   // after setupComplete; then the fake reads until the client goes

  static LiveScript refusing(int code, std::string reason) {
    LiveScript s;
    s.setup = refuse;
    s.refuse_code = code;
    s.refuse_reason = std::move(reason);
    return s;
  }
  static LiveScript upgrade_refused(int status) {
    LiveScript s;
    s.upgrade_status = status;
    return s;
  }
  static LiveScript silent_setup() {
    LiveScript s;
    s.setup = silent;
    return s;
  }
};

struct LiveFrame {
  bool binary = false;
  std::string data;
  std::chrono::steady_clock::time_point at;  // when the fake read it
  nlohmann::ordered_json json() const;       // null when not JSON
};

struct LiveConnection {
  std::string target;  // path and query of the upgrade request
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<LiveFrame> frames;  // everything the client sent, the setup first
  std::vector<std::chrono::steady_clock::time_point> sent_at;  // per `send` step, when written
  int pongs = 0;
  bool ended = false;  // the client went or the script ended the connection
  std::optional<std::string> header(std::string_view name) const;
  // The messages whose JSON has that top-level member ("setup", "realtimeInput", ...).
  std::vector<nlohmann::ordered_json> messages(std::string_view member) const;
};

class FakeLive {
 public:
  FakeLive();
  ~FakeLive();
  FakeLive(const FakeLive&) = delete;
  FakeLive& operator=(const FakeLive&) = delete;

  // "ws://127.0.0.1:<port>/ws/live": the value for `gemini_live_url`.
  std::string url() const;
  // One script per connection, in the order pushed; with none left, a plain setupComplete.
  void push(LiveScript s);
  std::vector<LiveConnection> connections() const;
  size_t count() const;
  // Waits until `done` holds for the connections seen so far (checked after every event).
  bool wait(const std::function<bool(const std::vector<LiveConnection>&)>& done,
            std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Waits until connection `index` has a message with that member and that text in it.
  bool wait_message(size_t index, std::string_view member, std::string_view part = "",
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // Ready-made service messages.
  static nlohmann::ordered_json setup_complete();
  static nlohmann::ordered_json heard(const std::string& text);   // inputTranscription
  static nlohmann::ordered_json said(const std::string& text);    // outputTranscription
  static nlohmann::ordered_json audio(const std::string& pcm);    // one modelTurn inline-data part
  static nlohmann::ordered_json turn_complete();
  static nlohmann::ordered_json tool_call(const nlohmann::ordered_json& calls);  // [{id, name, args}]
  static nlohmann::ordered_json resumption(const std::string& handle, bool resumable = true);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fakes
