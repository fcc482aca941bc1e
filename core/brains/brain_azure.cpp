#include "core/brains/brain_azure.h"

#include <fmt/printf.h>

#include "base/json_io.h"
#include "base/env.h"
#include "base/text.h"
#include "core/brains/brain_bedrock.h"

namespace brain_azure {
namespace {

using namespace std::chrono_literals;

// The setting, else the environment variable, trimmed. A setting of only spaces is still the
// setting: it trims to nothing and the variable is not consulted.
std::string setting_or_env(const char* key, const char* var) {
  return text::strip(brains::setting_set(key) ? brains::setting(key) : env::get(var));
}

std::string setting_or(const char* key, const char* def) {
  return text::strip(brains::setting_set(key) ? brains::setting(key) : std::string(def));
}

[[noreturn]] void raise_status(const http::Response& resp) {
  std::string d = brains::detail(resp.body, {_key()});
  if (resp.status == 429) throw brains::QuotaError(d);
  if (resp.status == 401 || resp.status == 403)
    throw brains::ServiceError(resp.status, "azure key or endpoint is wrong: " + d);
  if (resp.status == 404)
    throw brains::ServiceError(
        resp.status, fmt::sprintf("azure deployment '%s' not found -- check the name in the portal: %s", model(), d));
  throw brains::ServiceError(resp.status, fmt::sprintf("azure %d: %s", resp.status, d));
}

json call(const json& body) {
  return brains::post_json(SEND_FN, _url(), {{"api-key", _key()}, {"Content-Type", "application/json"}},
                           http::dump_ascii(body), 40s, raise_status);
}

}  // namespace

std::string _endpoint() {
  return text::rstrip(setting_or_env("azure_endpoint", "AZURE_OPENAI_ENDPOINT"), "/");
}
std::string _key() { return setting_or_env("azure_key", "AZURE_OPENAI_API_KEY"); }
std::string model() { return setting_or("azure_deployment", "gpt-4o-mini"); }
std::string _version() { return setting_or("azure_api_version", "2024-10-21"); }

bool available() { return !_endpoint().empty() && !_key().empty(); }

std::string _url() {
  // The deployment and version are escaped so that neither can change the path or the query.
  return fmt::sprintf("%s/openai/deployments/%s/chat/completions?api-version=%s", _endpoint(),
                      http::percent_encode(model()), http::percent_encode(_version()));
}

Answer ask(std::string_view system, const std::vector<Turn>& turns, const std::vector<ToolSpec>& tool_specs,
           int max_tokens) {
  if (!available()) throw std::runtime_error("azure endpoint or key is not configured");
  json msgs = brains::messages(system, turns);
  if (!brains::has_turns(msgs)) throw std::invalid_argument("nothing to say");
  json body = {{"messages", msgs}, {"max_tokens", max_tokens}, {"temperature", 0.4}};
  json tools = brain_bedrock::_as_tools(tool_specs);
  if (!tools.empty()) body["tools"] = tools;

  // A deployment that does not take tools answers 400.
  return brains::ask_chat(std::move(body), call, [](long status) { return status == 400; });
}

}  // namespace brain_azure
