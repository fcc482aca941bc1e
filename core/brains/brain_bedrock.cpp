/*
 * Asks a chat model over one of two routes and turns either reply into the same text and tool
 * calls. ask builds one message list and one tool list, then tries the signed Converse route if a
 * key pair is present. A quota refusal there ends the call, while another failure is logged and
 * the bearer route follows if there is a token. The signed route reshapes the lists and parses its
 * reply here; the bearer route leaves parsing and the repeat without tools to the shared chat
 * helper.
 */
#include "core/brains/brain_bedrock.h"

#include <fmt/printf.h>

#include "base/json_io.h"
#include "base/env.h"
#include "settings/config.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/sigv4.h"
#include "base/text.h"

namespace brain_bedrock {
namespace {

using namespace std::chrono_literals;

// Collects what must be masked in error texts and log lines. An incomplete key pair adds nothing,
// because _iam then returns no value.
std::vector<std::string> secrets() {
  std::vector<std::string> out{_token()};
  if (auto k = _iam()) {
    out.push_back(k->first);
    out.push_back(k->second);
  }
  return out;
}

// The printable form of a failure: its kind and its message.
std::string repr(const std::exception& e) { return print::describe(e); }

// Maps an HTTP error status of the bearer path.
[[noreturn]] void raise_status(const http::Response& resp) {
  std::string d = brains::detail(resp.body, secrets());
  if (resp.status == 429) throw brains::QuotaError(d);
  // The status stays in the error so that the predicate in ask can tell a refusal of tools (400 or
  // 404) from other failures.
  throw brains::ServiceError(resp.status, fmt::sprintf("bedrock %d: %s", resp.status, d));
}

// Gives the text after the last c, or all of s if c is absent: "com.amazon#ValidationException"
// with '#' gives "ValidationException".
std::string after(std::string_view s, char c) {
  auto p = s.rfind(c);
  return std::string(p == std::string_view::npos ? s : s.substr(p + 1));
}

// The AWS error of a Converse answer with an error status.
AwsError aws_error(const http::Response& resp) {
  json body = json_io::object_of(resp.body);
  std::string name;
  // The name ends at the first colon; without one, npos makes substr keep the whole value.
  if (auto t = resp.header("x-amzn-ErrorType")) name = t->substr(0, t->find(':'));
  if (name.empty() && body.is_object()) {
    if (body.contains("__type") && body["__type"].is_string()) name = after(body["__type"].get<std::string>(), '#');
    else if (body.contains("code") && body["code"].is_string()) name = body["code"].get<std::string>();
  }
  // A 429 without a name must get the throttling name, because _ask_iam recognises quota refusals
  // by words in the error text. A nameless 500 becomes "HttpError500".
  if (name.empty()) name = resp.status == 429 ? "ThrottlingException" : fmt::sprintf("HttpError%d", resp.status);
  std::string message;
  if (body.is_object()) {
    for (const char* k : {"message", "Message"})
      if (body.contains(k) && body[k].is_string()) {
        message = body[k].get<std::string>();
        break;
      }
  }
  if (message.empty()) message = http::decode_lossy(resp.body);
  return AwsError(name, resp.status, brains::detail(message, secrets()));
}

}  // namespace

std::string _token() {
  // Emptiness is tested after trimming, so a setting of only spaces falls through to the variable,
  // unlike the settings read in _iam.
  std::string t = text::strip(brains::setting("bedrock_token"));
  if (t.empty()) t = text::strip(env::get("AWS_BEARER_TOKEN_BEDROCK"));
  return t;
}

std::string region() {
  std::string r = brains::setting("bedrock_region");
  return brains::setting_set("bedrock_region") ? r : "us-east-1";
}

std::string model() {
  return brains::setting_set("bedrock_model") ? brains::setting("bedrock_model") : "deepseek.v3.2";
}

// Each half is looked up on its own, so the id may come from a setting and the secret from the
// environment. One half without the other counts as no pair.
std::optional<std::pair<std::string, std::string>> _iam() {
  auto read = [](const char* key, const char* var) {
    return text::strip(brains::setting_set(key) ? brains::setting(key) : env::get(var));
  };
  std::string id = read("bedrock_access_key", "AWS_ACCESS_KEY_ID");
  std::string secret = read("bedrock_secret_key", "AWS_SECRET_ACCESS_KEY");
  if (id.empty() || secret.empty()) return std::nullopt;
  return std::make_pair(id, secret);
}

bool available() { return !_token().empty() || _iam().has_value(); }

std::string _base() {
  std::string set = text::rstrip(text::strip(brains::setting("bedrock_base_url")), "/");
  // An explicit endpoint skips the region check below, since the region is then not part of the
  // host; it still goes into the signature.
  if (!set.empty()) return set;
  // The region becomes part of a host name that receives the credentials: only a plain
  // region name may go there.
  std::string r = region();
  // Matches groups of lower-case letters and digits joined by single hyphens, such as "eu-west-3".
  // A dot, slash or '#' fails, so the value cannot end the host name early.
  static const re::Pattern kRegion(R"([a-z0-9]+(?:-[a-z0-9]+)*)");
  if (!kRegion.fullmatch(r)) throw std::runtime_error(fmt::sprintf("bedrock region %s is not a region name", text::repr(r)));
  return "https://bedrock-runtime." + r + ".amazonaws.com";
}

std::string _url() { return _base() + "/openai/v1/chat/completions"; }

json _as_tools(const std::vector<ToolSpec>& tool_specs) {
  json out = json::array();
  for (const auto& t : tool_specs) {
    // Starts as an object so that a tool without parameters is sent with {} and not null.
    json props = json::object();
    if (t.parameters.is_object())
      for (auto it = t.parameters.begin(); it != t.parameters.end(); ++it) {
        json desc = it.value().is_string() ? it.value() : json(config::text_form(it.value()));
        props[it.key()] = {{"type", "string"}, {"description", desc}};
      }
    // Parameters are all described as optional strings, as "required" stays empty. A missing
    // description is replaced by the tool's name.
    out.push_back({{"type", "function"},
                   {"function",
                    {{"name", t.name},
                     {"description", text::cut(t.description.empty() ? t.name : t.description, 900)},
                     {"parameters", {{"type", "object"}, {"properties", props}, {"required", json::array()}}}}}});
  }
  return out;
}

json _converse_body(std::string_view system, const json& messages, const json& tools, int max_tokens) {
  json msgs = json::array();
  for (const auto& m : messages) {
    // Converse takes the system prompt in a field of its own, filled below from the system
    // argument.
    if (m.value("role", "") == "system") continue;
    msgs.push_back({{"role", m["role"]}, {"content", json::array({{{"text", m["content"]}}})}});
  }
  json body = {{"messages", msgs}, {"inferenceConfig", {{"maxTokens", max_tokens}, {"temperature", 0.4}}}};
  if (!system.empty()) body["system"] = json::array({{{"text", text::cut(system, 8000)}}});
  if (!tools.empty()) {
    json specs = json::array();
    for (const auto& e : tools) {
      // The entries must have the form _as_tools builds: operator[] on a const json requires the
      // key to exist.
      const json& fn = e["function"];
      specs.push_back({{"toolSpec",
                        {{"name", fn["name"]},
                         {"description", fn["description"]},
                         {"inputSchema", {{"json", fn["parameters"]}}}}}});
    }
    body["toolConfig"] = {{"tools", specs}};
  }
  return body;
}

Answer _ask_iam(std::string_view system, const json& messages, const json& tools, int max_tokens) {
  json data;
  try {
    auto keys = _iam();
    if (!keys) throw std::runtime_error("no bedrock access key pair is configured");
    // Escaping keeps the model name one path segment: "model-v1:0" becomes "model-v1%3A0".
    std::string url = _base() + "/model/" + http::percent_encode(model()) + "/converse";
    auto parts = http::split_url(url);
    if (!parts) throw std::runtime_error("the bedrock endpoint is not an http(s) address");

    sigv4::Request sreq;
    sreq.method = "POST";
    sreq.path = parts->path;
    sreq.query = parts->query;
    sreq.headers = {{"Host", http::host_header(*parts)}, {"Content-Type", "application/json"}};
    // Serialised once, because the signature covers a hash of these exact bytes and the same
    // string is sent below.
    sreq.body = http::dump_ascii(_converse_body(system, messages, tools, max_tokens));
    auto signed_headers = sigv4::sign(sreq, {keys->first, keys->second, ""}, region(), "bedrock",
                                      sigv4::amz_date(NOW_FN()));

    http::Headers headers = sreq.headers;
    for (auto& h : signed_headers) headers.push_back(h);
    // Added after signing; Signature V4 verifies only the headers listed as signed.
    headers.emplace_back("Accept", "application/json");
    data = brains::post_json(SEND_FN, url, std::move(headers), sreq.body, 60s,
                             [](const http::Response& resp) { throw aws_error(resp); });
  } catch (const std::exception& e) {
    std::string r = repr(e);
    // The text holds the error's kind, name and message, so "ThrottlingException" and
    // "TooManyRequestsException" both match.
    if (r.find("Throttling") != std::string::npos || r.find("TooMany") != std::string::npos)
      throw brains::QuotaError(text::cut(r, 200));
    throw;
  }

  // Missing or null levels become an empty object, so a reply of {} gives an empty answer instead
  // of an exception.
  auto level = [](const json& obj, const char* key) -> json {
    if (!obj.is_object() || !obj.contains(key) || obj[key].is_null()) return json::object();
    return obj[key];
  };
  json msg = level(level(data, "output"), "message");
  json blocks = msg.is_object() && msg.contains("content") && !msg["content"].is_null() ? msg["content"] : json::array();
  Answer a;
  std::string joined;
  for (const auto& b : blocks) {
    if (!b.is_object()) continue;
    // Text blocks are joined without a separator, as they carry their own spaces; only the ends
    // are trimmed.
    if (b.contains("text") && b["text"].is_string()) joined += b["text"].get<std::string>();
    if (b.contains("toolUse") && b["toolUse"].is_object()) {
      const json& use = b["toolUse"];
      json name = use.contains("name") ? use["name"] : json();
      json input = use.contains("input") ? use["input"] : json();
      // A tool call without input gets empty arguments, not null.
      if (input.is_null() || (input.is_object() && input.empty())) input = json::object();
      a.calls.push_back({name.is_string() ? name.get<std::string>() : std::string(), input});
    }
  }
  a.text = text::strip(joined);
  return a;
}

Answer ask(std::string_view system, const std::vector<Turn>& turns, const std::vector<ToolSpec>& tool_specs,
           int max_tokens) {
  std::string token = _token();
  auto iam = _iam();
  if (token.empty() && !iam) throw std::runtime_error("no bedrock credential is configured");
  json msgs = brains::messages(system, turns);
  if (!brains::has_turns(msgs)) throw std::invalid_argument("nothing to say");
  json body = {{"model", model()}, {"messages", msgs}, {"max_tokens", max_tokens}, {"temperature", 0.4}};
  json tools = _as_tools(tool_specs);
  if (!tools.empty()) body["tools"] = tools;

  if (iam) {
    try {
      return _ask_iam(system, msgs, tools, max_tokens);
    } catch (const brains::QuotaError&) {
      // Must come before the general handler, or a throttled call would go on to the bearer route.
      throw;
    } catch (const std::exception& e) {
      // Logged before the token check, so the failure shows even when the bearer route then
      // succeeds. Errors other than AwsError have not been masked yet, hence the scrub.
      print::tagged("bedrock iam", brains::scrub(repr(e), secrets()), 160);
      if (token.empty()) throw;
    }
  }

  // ask_chat may run this twice, with and without tools, so the body comes in as an argument.
  auto call = [&](const json& b) {
    http::Headers headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    return brains::post_json(SEND_FN, _url(), std::move(headers), http::dump_ascii(b), 40s, raise_status);
  };
  // Some models refuse tools outright.
  return brains::ask_chat(std::move(body), call, [](long status) { return status == 400 || status == 404; });
}

}  // namespace brain_bedrock
