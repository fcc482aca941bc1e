#include "core/brains/brain_gemini.h"

#include <fmt/printf.h>
#include <openssl/evp.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "base/json_io.h"
#include "base/base64.h"
#include "base/text.h"
#include "core/brains/kept_bytes.h"
#include "settings/config.h"

namespace brain_gemini {
namespace {

constexpr const char* kDefaultBase = "https://generativelanguage.googleapis.com";

// The status word Google's services use for an HTTP status, when the body names none.
std::string word_for(long status) {
  switch (status) {
    case 400: return "INVALID_ARGUMENT";
    case 401: return "UNAUTHENTICATED";
    case 403: return "PERMISSION_DENIED";
    case 404: return "NOT_FOUND";
    case 408: return "DEADLINE_EXCEEDED";
    case 409: return "ABORTED";
    case 429: return "RESOURCE_EXHAUSTED";
    case 499: return "CANCELLED";
    case 500: return "INTERNAL";
    case 501: return "NOT_IMPLEMENTED";
    case 503: return "UNAVAILABLE";
    case 504: return "DEADLINE_EXCEEDED";
    default: return status >= 500 ? "UNKNOWN" : "FAILED_PRECONDITION";
  }
}

[[noreturn]] void raise_status(const http::Response& resp, const std::string& key) {
  std::string word = word_for(resp.status);
  std::string message;
  json body = json_io::object_of(resp.body);
  if (body.contains("error") && body["error"].is_object()) {
    const json& e = body["error"];
    if (e.contains("status") && e["status"].is_string() && !e["status"].get<std::string>().empty())
      word = e["status"].get<std::string>();
    if (e.contains("message") && e["message"].is_string()) message = e["message"].get<std::string>();
  } else {
    message = resp.body;
  }
  message = brains::detail(message, {key});
  throw ServiceError(resp.status, word, fmt::sprintf("%d %s. %s", resp.status, word, message));
}

[[noreturn]] void raise_transport(const http::Response& resp, const std::string& key, long timeout_ms) {
  std::string why = brains::scrub(resp.error, {key});
  switch (resp.failure) {
    case http::Failure::timeout:
      throw TimeoutError(resp.failure, fmt::sprintf("gemini request timed out after %d ms (%s)", timeout_ms, why));
    case http::Failure::resolve:
      throw ConnectError(resp.failure, "gemini host not found: getaddrinfo failed (" + why + ")");
    case http::Failure::connect:
      throw ConnectError(resp.failure, "gemini connection refused or unreachable (" + why + ")");
    default:
      throw http::TransportError(resp.failure, "gemini request failed: " + why);
  }
}

json member(const json& obj, const char* key) {
  if (!obj.is_object()) return json();
  auto it = obj.find(key);
  return it == obj.end() ? json() : *it;
}

// snake_case keys of a part as the service's JSON names them.
json wire_part(const json& part) {
  if (!part.is_object()) return part;
  json out = json::object();
  for (auto it = part.begin(); it != part.end(); ++it) {
    if (it.key() == "inline_data" && it->is_object()) {
      json d = json::object();
      for (auto jt = it->begin(); jt != it->end(); ++jt) d[jt.key() == "mime_type" ? "mimeType" : jt.key()] = *jt;
      out["inlineData"] = d;
    } else {
      out[it.key()] = *it;
    }
  }
  return out;
}

}  // namespace

std::string BASE() {
  return text::rstrip(text::strip(config::get_str("gemini_base_url", kDefaultBase)), "/");
}

std::string base64(const std::string& bytes) { return ::base64::encode(bytes); }

json audio_part(const std::string& bytes, const std::string& mime) {
  return json{{"inline_data", {{"mime_type", mime}, {"data", base64(bytes)}}}};
}

std::string _url(const std::string& model) {
  std::string m = text::strip(model);
  if (text::startswith(m, "models/")) m = m.substr(7);
  // Escaped, so a model name from the settings cannot change the path or add a query.
  return BASE() + "/v1beta/models/" + http::percent_encode(m) + ":generateContent";
}

json _wire_contents(const json& contents) {
  if (contents.is_string())
    return json::array({{{"role", "user"}, {"parts", json::array({{{"text", contents.get<std::string>()}}})}}});
  json out = json::array();
  if (!contents.is_array()) return out;
  for (const json& turn : contents) {
    json t = json::object();
    t["role"] = turn.is_object() && turn.contains("role") ? turn["role"] : json("user");
    json parts = json::array();
    json given = member(turn, "parts");
    if (given.is_array())
      for (const json& p : given) parts.push_back(wire_part(p));
    t["parts"] = parts;
    out.push_back(t);
  }
  return out;
}

namespace {

json tools_value(const std::vector<Declaration>& tools) {
  json decls = json::array();
  for (const Declaration& d : tools) {
    json props = json::object();
    json required = json::array();
    for (const Param& p : d.params) {
      props[p.name] = {{"type", p.type}};
      if (p.required) required.push_back(p.name);
    }
    json decl{{"name", d.name}, {"description", d.description}};
    if (!d.params.empty()) {
      decl["parameters"] = {{"type", "OBJECT"}, {"properties", props}};
      if (!required.empty()) decl["parameters"]["required"] = required;
    }
    decls.push_back(decl);
  }
  return json::array({{{"functionDeclarations", decls}}});
}

json tool_config() { return {{"functionCallingConfig", {{"mode", "AUTO"}}}}; }

bool same_tools(const std::vector<Declaration>& a, const std::vector<Declaration>& b) {
  auto same_param = [](const Param& x, const Param& y) {
    return x.name == y.name && x.type == y.type && x.required == y.required;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const Declaration& x, const Declaration& y) {
    return x.name == y.name && x.description == y.description &&
           std::equal(x.params.begin(), x.params.end(), y.params.begin(), y.params.end(), same_param);
  });
}

// The declarations of the work mode come with every call: their serialised form is kept.
std::shared_ptr<const std::string> tools_bytes(const std::vector<Declaration>& tools) {
  static brains::KeptBytes<std::vector<Declaration>> kept;
  return kept.get(tools, [](const auto& t) { return http::dump_ascii(tools_value(t)); }, same_tools);
}

}  // namespace

json _request_body(const json& contents, const Config& cfg) {
  json body{{"contents", _wire_contents(contents)}};
  if (cfg.system) body["systemInstruction"] = {{"parts", json::array({{{"text", *cfg.system}}})}};
  if (cfg.max_output_tokens) body["generationConfig"] = {{"maxOutputTokens", *cfg.max_output_tokens}};
  if (!cfg.tools.empty()) {
    body["tools"] = tools_value(cfg.tools);
    body["toolConfig"] = tool_config();
  }
  return body;
}

namespace {
// The system instruction as dump_ascii writes a JSON string, its fixed head escaped once.
std::string system_string(const std::string& system, std::size_t fixed) {
  auto continues = [&](std::size_t at) { return at < system.size() && (system[at] & 0xC0) == 0x80; };
  if (fixed == 0 || fixed > system.size() || continues(fixed)) return http::dump_ascii(system);
  static brains::KeptBytes<std::string> kept;
  auto head_bytes = kept.get(
      system.substr(0, fixed),
      [](const std::string& h) {
        // Invalid bytes are escaped by what follows them: only a valid head is kept apart.
        return text::valid_utf8(h) ? http::dump_ascii(h) : std::string();
      },
      std::equal_to<>());
  if (head_bytes->empty()) return http::dump_ascii(system);
  std::string tail = http::dump_ascii(std::string_view(system).substr(fixed));
  std::string out;
  out.reserve(head_bytes->size() + tail.size());
  out.append(*head_bytes, 0, head_bytes->size() - 1);  // without the closing quote
  out.append(tail, 1);                                  // without the opening one
  return out;
}

// dump_ascii(_wire_contents(contents)), written from the turns as they are: a part already in
// the service's form is written as it stands instead of being copied into a new tree first.
std::string contents_bytes(const json& contents) {
  if (!contents.is_array()) return http::dump_ascii(_wire_contents(contents));
  std::string out = "[";
  for (const json& turn : contents) {
    if (out.size() > 1) out += ',';
    bool has_role = turn.is_object() && turn.contains("role");
    out += "{\"role\":";
    out += has_role ? http::dump_ascii(*turn.find("role")) : std::string("\"user\"");
    out += ",\"parts\":[";
    const json* parts = nullptr;
    if (turn.is_object())
      if (auto it = turn.find("parts"); it != turn.end() && it->is_array()) parts = &*it;
    if (parts) {
      bool first = true;
      for (const json& p : *parts) {
        if (!first) out += ',';
        first = false;
        out += p.is_object() && p.contains("inline_data") ? http::dump_ascii(wire_part(p)) : http::dump_ascii(p);
      }
    }
    out += "]}";
  }
  out += ']';
  return out;
}

// The bytes dump_ascii(_request_body(...)) gives, with the kept declarations put in as they are.
std::string request_bytes(const json& contents, const Config& cfg) {
  std::string out = "{\"contents\":" + contents_bytes(contents);
  if (cfg.system) {
    out += ",\"systemInstruction\":{\"parts\":[{\"text\":";
    out += system_string(*cfg.system, cfg.system_fixed);
    out += "}]}";
  }
  if (cfg.max_output_tokens) out += ",\"generationConfig\":" + http::dump_ascii({{"maxOutputTokens", *cfg.max_output_tokens}});
  if (!cfg.tools.empty()) {
    out += ",\"tools\":";
    out += *tools_bytes(cfg.tools);
    out += ",\"toolConfig\":" + http::dump_ascii(tool_config());
  }
  out += '}';
  return out;
}
}  // namespace

Response _read_answer(const json& data) {
  if (!data.is_object()) throw std::runtime_error("gemini answer is not a JSON object");
  Response r;
  r.raw = data;
  json usage = member(data, "usageMetadata");
  if (usage.is_object()) {
    if (usage.contains("promptTokenCount")) r.usage["prompt_token_count"] = usage["promptTokenCount"];
    if (usage.contains("candidatesTokenCount")) r.usage["candidates_token_count"] = usage["candidatesTokenCount"];
  }
  json cands = member(data, "candidates");
  if (!cands.is_array() || cands.empty()) return r;
  json parts = member(member(cands[0], "content"), "parts");
  if (!parts.is_array()) return r;
  std::string text;
  bool any_text = false;
  for (const json& p : parts) {
    if (!p.is_object()) continue;
    // Thought summaries are the model's notes to itself, never the answer.
    if (p.value("thought", false)) continue;
    json t = member(p, "text");
    if (t.is_string()) {
      text += t.get<std::string>();
      any_text = true;
    }
    json fc = member(p, "functionCall");
    if (fc.is_object()) {
      json name = member(fc, "name");
      if (!name.is_string()) continue;
      FunctionCall c{name.get<std::string>(), std::nullopt};
      json args = member(fc, "args");
      if (args.is_object()) c.args = args;
      r.calls.push_back(std::move(c));
    }
  }
  if (any_text) r.text = text;
  return r;
}

Client::Client(std::string key, long timeout_ms) : key_(text::strip(key)), timeout_ms_(timeout_ms) {
  if (key_.empty()) throw std::invalid_argument("gemini api key is empty");
  if (key_.find_first_of("\r\n") != std::string::npos)
    throw std::invalid_argument("gemini api key holds a line break");
}

Response Client::generate(const std::string& model, const json& contents, const Config& cfg) const {
  http::Request req;
  req.method = "POST";
  req.url = _url(model);
  req.headers = {{"x-goog-api-key", key_}, {"Content-Type", "application/json"}};
  req.body = request_bytes(contents, cfg);
  req.timeout = std::chrono::milliseconds(timeout_ms_);
  req.total_timeout = std::chrono::milliseconds(timeout_ms_);
  http::Response resp = SEND_FN(req);
  if (!resp.answered()) raise_transport(resp, key_, timeout_ms_);
  if (resp.status >= 400) raise_status(resp, key_);
  std::optional<json> data = json_io::parse(resp.body, json_io::OUTSIDE_DEPTH);
  if (!data) throw std::runtime_error("gemini answer is not JSON: " + brains::detail(resp.body, {key_}));
  return _read_answer(*data);
}

}  // namespace brain_gemini
