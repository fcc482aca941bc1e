#pragma once
// Gemini's content generation over its public REST interface: one client per API key with its
// own request limit, one generateContent request per call. The key travels only in the
// x-goog-api-key header; the base address is the setting `gemini_base_url`.
//
// Contents are the model turn list [{role, parts}] where a part is {"text": ...} or
// {"inline_data": {"mime_type", "data" (base64)}} (audio_part() makes one); a plain text is sent
// as one user turn. Failures are thrown with texts that name the service's status code and
// status word ("429 RESOURCE_EXHAUSTED. ...") or the transport's trouble ("timed out",
// "connection refused"), because callers sort failures by those words.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.h"
#include "core/brains/contract.h"

namespace brain_gemini {

// One named parameter of a function declaration.
struct Param {
  std::string name;
  std::string type = "STRING";  // "STRING", "INTEGER" or "BOOLEAN"
  bool required = true;
};

struct Declaration {
  std::string name;
  std::string description;
  std::vector<Param> params;
};

// What a request carries besides the contents. Function calls always come back unexecuted:
// nothing on this side runs a tool by itself.
struct Config {
  std::optional<std::string> system{};  // the system instruction
  // How many leading bytes of the system instruction stay the same from call to call (the
  // fixed text before what each turn adds): their escaped form is kept between calls.
  std::size_t system_fixed = 0;
  std::vector<Declaration> tools{};     // none: the model can only answer in text
  std::optional<int> max_output_tokens{};  // none: the service's own limit
};

struct FunctionCall {
  std::string name;
  std::optional<json> args;  // no value when the call carried none
};

struct Response {
  std::vector<FunctionCall> calls;  // in the order of the answer
  std::optional<std::string> text;  // the text parts joined; no value when there is none
  json usage = json::object();      // {prompt_token_count, candidates_token_count} as sent
  json raw;                         // the whole answer
};

// A refusal by the service. what() is "<code> <STATUS>. <message>".
class ServiceError : public brains::ServiceError {
 public:
  ServiceError(long status, std::string status_word, const std::string& message)
      : brains::ServiceError(status, message), word_(std::move(status_word)) {}
  const std::string& status_word() const { return word_; }

 private:
  std::string word_;
};

// No connection to the service (name lookup, refusal, unreachable).
class ConnectError : public http::TransportError {
 public:
  using http::TransportError::TransportError;
};
// The connection or the answer took longer than the client's limit.
class TimeoutError : public http::TransportError {
 public:
  using http::TransportError::TransportError;
};

// Tests replace the sender.
inline brains::SendFn SEND_FN = http::send;

// The setting `gemini_base_url` without a trailing "/", default the public service.
std::string BASE();

// The part of a recording: {"inline_data": {"mime_type": mime, "data": base64 of the bytes}}.
json audio_part(const std::string& bytes, const std::string& mime = "audio/wav");
std::string base64(const std::string& bytes);

class Client {
 public:
  // Throws std::invalid_argument for a key that is empty or holds a line break.
  Client(std::string key, long timeout_ms);

  long timeout_ms() const { return timeout_ms_; }

  // One generateContent request. Throws ServiceError, ConnectError, TimeoutError or, for an
  // answer that is not JSON of the expected shape, std::runtime_error.
  Response generate(const std::string& model, const json& contents, const Config& cfg = {}) const;

 private:
  std::string key_;
  long timeout_ms_;
};

// ---- pieces of the request and the answer (tests)
json _request_body(const json& contents, const Config& cfg);
json _wire_contents(const json& contents);
Response _read_answer(const json& data);
std::string _url(const std::string& model);

}  // namespace brain_gemini
