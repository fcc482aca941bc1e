#pragma once
// The live model connection: its errors in printed form, the session the relay talks to, the
// live settings, the set-up of one attempt and the one real connection to the service.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/json.h"

namespace live {

// A failure with the printed form the page's texts are built from: kind, then the arguments in
// parentheses, texts in single quotes ("LiveClosed(1011, 'RESOURCE_EXHAUSTED')").
class Error : public std::runtime_error {
 public:
  Error(std::string kind, const std::string& message);
  // With the arguments already printed: Error("LiveClosed", "1011, 'x'", true).
  Error(std::string kind, std::string printed_args, bool);
  const std::string& printed() const { return printed_; }
  const std::string& kind() const { return kind_; }
  // A close the service sent in the normal way (1000, 1001): the end of a connection, no failure.
  bool clean_close() const { return close_code_ == 1000 || close_code_ == 1001; }

 private:
  friend Error live_closed(int code, const std::string& reason);
  std::string kind_;
  std::string printed_;
  int close_code_ = 0;
};

// The service closed the connection (code and reason as it sent them).
Error live_closed(int code, const std::string& reason);

// The printed form of any failure: kind, then the message quoted.
std::string printed(const std::exception& e);

// One open connection to the live model. Sends may come from any thread; a failed send throws.
class Session {
 public:
  virtual ~Session() = default;
  virtual void send_audio(const std::string& pcm) = 0;          // 16 kHz PCM
  virtual void send_turn(const std::string& text) = 0;          // one finished user turn
  virtual void send_tool_response(const json& responses) = 0;  // [{id, name, response}]
  // The next service message, no value when none came within `wait`; throws once the
  // connection has ended (a close prints as LiveClosed(code, 'reason')).
  virtual std::optional<json> receive(std::chrono::milliseconds wait) = 0;
  // Closes the connection; later calls do nothing. Never throws.
  virtual void close() = 0;
};

// (model, configuration) -> an open session; throws on failure.
using ConnectFn = std::function<std::shared_ptr<Session>(const std::string& model, const json& config)>;
// Replaces the real connection for every attempt when set.
inline ConnectFn CONNECT_FN;

// The live settings from live.json in the memory folder over the defaults: voice, models, intro.
json cfg();
// The set-up of one attempt (everything but the model name).
json live_config(const json& voice, const std::optional<std::string>& handle = std::nullopt, bool resume = true);

// How the key went with the upgrade: in the x-goog-api-key header, else in a `key` query
// parameter once the header was refused. One per conversation.
struct KeyForm {
  bool in_query = false;
};
// One real connection: upgrade, set-up, setupComplete, within ATTEMPT_LIMIT.
std::shared_ptr<Session> _real_connect(const std::string& model, const json& config, KeyForm& form);
inline std::chrono::milliseconds ATTEMPT_LIMIT{15000};
inline constexpr const char* DEFAULT_LIVE_URL =
    "wss://generativelanguage.googleapis.com/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent";

// One "### LIVE: " trace line; never throws.
void _trace(const std::string& msg);

}  // namespace live
