#pragma once
// Amazon Bedrock as a backup chat model: with an access key pair through the Converse call
// (signed with Signature V4), else (or after a failure that is not a quota refusal) through the
// OpenAI-compatible chat path with a bearer token. Settings are read afresh on every call.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/http.h"
#include "core/brains/contract.h"

namespace brain_bedrock {

using brains::Answer;
using brains::ToolSpec;
using brains::Turn;

// An error answer of the Converse call; what() is "<AWS error name>: <message>".
class AwsError : public std::runtime_error {
 public:
  AwsError(std::string name, long status, const std::string& message)
      : std::runtime_error(name + ": " + message), name_(std::move(name)), status_(status) {}
  const std::string& name() const { return name_; }
  long status() const { return status_; }

 private:
  std::string name_;
  long status_;
};

// Every request goes through this hook; tests replace it.
inline brains::SendFn SEND_FN = http::send;
// The signing clock.
inline std::function<std::chrono::system_clock::time_point()> NOW_FN = [] {
  return std::chrono::system_clock::now();
};

std::string _token();
std::string region();
std::string model();
std::optional<std::pair<std::string, std::string>> _iam();
bool available();
// The runtime endpoint: the setting `bedrock_base_url`, else the regional public host.
std::string _base();
std::string _url();

// Tool specs as OpenAI tool entries (shared with the Azure back-end).
json _as_tools(const std::vector<ToolSpec>& tool_specs);

Answer ask(std::string_view system, const std::vector<Turn>& turns, const std::vector<ToolSpec>& tool_specs = {},
           int max_tokens = 700);

// The access-key path. `messages` is the message list with its system message.
Answer _ask_iam(std::string_view system, const json& messages, const json& tools, int max_tokens);

// The Converse request body (modelId goes into the path).
json _converse_body(std::string_view system, const json& messages, const json& tools, int max_tokens);

}  // namespace brain_bedrock
