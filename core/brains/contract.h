#pragma once
// What every chat back-end takes and gives (brain_groq, brain_bedrock, brain_azure): a system
// text, (role, text) turns and tool specs in; the reply text and tool calls out. Also the pieces
// the OpenAI-compatible back-ends share: the message list, the reply reading and the error detail.

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.h"
#include "base/json.h"

namespace brains {

struct Turn {
  std::string role;  // "model" for the assistant's earlier answers; anything else is the user
  std::string text;
};

struct ToolSpec {
  std::string name;
  std::string description;
  json parameters = json::object();  // ordered: parameter name -> description text
};

struct Call {
  std::string name;
  json args = json::object();
};

struct Answer {
  std::string text;
  std::vector<Call> calls;
};

// An error made from an HTTP error status of a service (as opposed to a transport failure).
class ServiceError : public std::runtime_error {
 public:
  ServiceError(long status, const std::string& message) : std::runtime_error(message), status_(status) {}
  long status() const { return status_; }

 private:
  long status_;
};

// A quota refusal (HTTP 429), or every model of a back-end paused.
class QuotaError : public ServiceError {
 public:
  explicit QuotaError(const std::string& message, long status = 429) : ServiceError(status, message) {}
};

// The seam every back-end sends its requests through; tests replace each back-end's SEND_FN.
using SendFn = std::function<http::Response(const http::Request&)>;

// The message list: the system message (first 8000 characters) when there is a system text,
// then one message per turn with text ("model" -> "assistant", anything else -> "user").
json messages(std::string_view system, const std::vector<Turn>& turns);

// True when the list holds a message besides the system message.
bool has_turns(const json& messages);

// Reads an OpenAI chat-completions reply. Throws when its parts have the wrong shape.
Answer unpack(const json& data);

// Turns an error status into the back-end's own error; it always throws.
using RaiseFn = std::function<void(const http::Response&)>;

// POSTs `body` to `url` and reads the JSON answer. A transport failure throws TransportError,
// an error status goes to `raise`, an answer that is not JSON throws.
json post_json(const SendFn& send, std::string url, http::Headers headers, std::string body,
               std::chrono::milliseconds timeout, const RaiseFn& raise);

// Asks with a chat-completions body through `call` and reads the reply; when the service answers
// with a status that `refuses_tools` takes as a refusal of the body's tools, asks once more
// without them.
Answer ask_chat(json body, const std::function<json(const json&)>& call,
                const std::function<bool(long status)>& refuses_tools);

// The service's error body as it may appear in an error text: decoded (bad bytes replaced),
// every given secret and anything else key-shaped hidden, cut to 300 characters.
std::string detail(std::string_view body, const std::vector<std::string>& secrets = {});

// Hides every occurrence of the given secrets (and anything key-shaped) in a text.
std::string scrub(std::string_view text, const std::vector<std::string>& secrets);

// The setting as text (numbers and yes/no in their text form), or "" when unset.
std::string setting(std::string_view key);
// Whether the setting is set at all (an empty text or null is unset).
bool setting_set(std::string_view key);

}  // namespace brains
