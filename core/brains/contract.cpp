/*
 * Builds the message list of a chat request, sends the body and reads the reply into text and tool
 * calls. ask_chat runs a request through the `call` it is given, may repeat it without tools, and
 * hands the result to unpack; post_json does the sending and turns error statuses into exceptions.
 * detail prepares a service's error body for such an exception and hides secrets through scrub.
 * Nothing here keeps state between calls.
 */
#include "core/brains/contract.h"

#include <cstdlib>

#include "base/json_io.h"
#include "base/env.h"
#include "settings/config.h"
#include "base/http.h"
#include "base/print.h"
#include "base/text.h"

namespace brains {
namespace {

// obj.get(key): null when missing; the reply's shape is checked as it is read.
json member(const json& obj, const char* key) {
  // null is not an object either, so callers put {} in place of an absent part before reading
  // inside it.
  if (!obj.is_object()) throw std::runtime_error(std::string("unexpected reply shape near \"") + key + "\"");
  auto it = obj.find(key);
  return it == obj.end() ? json() : *it;
}

// Python truthiness for the "x or default" reads of the reply.
bool falsy(const json& v) {
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) ||
         (v.is_array() && v.empty()) || (v.is_object() && v.empty()) || (v.is_boolean() && !v.get<bool>()) ||
         (v.is_number() && v.get<double>() == 0.0);
}

}  // namespace

json messages(std::string_view system, const std::vector<Turn>& turns) {
  json out = json::array();
  if (!system.empty()) out.push_back({{"role", "system"}, {"content", text::cut(system, 8000)}});
  for (const auto& t : turns) {
    if (t.text.empty()) continue;
    // A turn whose role is "system" goes out as "user", so the system text is the one system
    // message; has_turns relies on this.
    out.push_back({{"role", t.role == "model" ? "assistant" : "user"}, {"content", t.text}});
  }
  return out;
}

bool has_turns(const json& msgs) {
  for (const auto& m : msgs)
    if (m.value("role", "") != "system") return true;
  return false;
}

Answer unpack(const json& data) {
  json choices = member(data, "choices");
  // Missing, null or empty choices become one empty choice: {} gives an empty Answer, and at(0)
  // below has an element to read.
  if (falsy(choices)) choices = json::array({json::object()});
  if (!choices.is_array()) throw std::runtime_error("unexpected reply shape: \"choices\" is not a list");
  json message = member(choices.at(0), "message");
  if (falsy(message)) message = json::object();

  Answer a;
  json content = member(message, "content");
  if (!content.is_null()) {
    if (!content.is_string()) throw std::runtime_error("unexpected reply shape: \"content\" is not a text");
    a.text = text::strip(content.get<std::string>());
  }
  json calls = member(message, "tool_calls");
  if (calls.is_null()) return a;
  if (!calls.is_array()) throw std::runtime_error("unexpected reply shape: \"tool_calls\" is not a list");
  for (const auto& c : calls) {
    json fn = member(c, "function");
    if (fn.is_null()) fn = json::object();
    json raw = member(fn, "arguments");
    json args = json::object();
    if (falsy(raw)) {
      args = json::object();
    } else if (raw.is_string()) {
      args = json_io::object_of(raw.get<std::string>());
    } else {
      args = json::object();  // only a JSON text is decoded
    }
    json name = member(fn, "name");
    // A call without a usable name is dropped, whereas unusable arguments leave the call with an
    // empty object.
    if (name.is_string() && !name.get<std::string>().empty()) a.calls.push_back({name.get<std::string>(), args});
  }
  return a;
}

json post_json(const SendFn& send, std::string url, http::Headers headers, std::string body,
               std::chrono::milliseconds timeout, const RaiseFn& raise) {
  http::Request req;
  req.method = "POST";
  req.url = std::move(url);
  req.headers = std::move(headers);
  req.body = std::move(body);
  req.timeout = timeout;
  auto resp = send(req);
  http::require_answer(resp);
  if (resp.status >= 400) {
    raise(resp);
    throw ServiceError(resp.status, "service error");  // for a `raise` that returned
  }
  return json_io::parse_or_throw(resp.body);
}

Answer ask_chat(json body, const std::function<json(const json&)>& call,
                const std::function<bool(long status)>& refuses_tools) {
  json data;
  try {
    data = call(body);
  } catch (const ServiceError& e) {
    // `body` is this function's own copy, so erasing the tools does not touch the caller's. An
    // error from the second request leaves as it is.
    if (!(body.contains("tools") && refuses_tools(e.status()))) throw;
    body.erase("tools");
    data = call(body);
  }
  return unpack(data);
}

std::string scrub(std::string_view in, const std::vector<std::string>& secrets) {
  std::string s(in);
  for (const auto& k : secrets) {
    // An empty secret would match at each position and keep the loop inserting without end.
    if (k.size() < 4) continue;
    // Searching on from p + 3 steps over the stars just written: with the secret "abcd",
    // "xabcdabcd" becomes "x***abcd", then "x******".
    for (size_t p = s.find(k); p != std::string::npos; p = s.find(k, p + 3)) s.replace(p, k.size(), "***");
  }
  return print::redact(s);
}

std::string detail(std::string_view body, const std::vector<std::string>& secrets) {
  // The cut comes last: made earlier, it could split a secret at character 300 and leave a part
  // that no longer matches.
  return text::cut(scrub(http::decode_lossy(body), secrets), 300);
}

std::string setting(std::string_view key) {
  json v = config::get(key);
  if (v.is_null()) return "";
  return config::text_form(v);
}

bool setting_set(std::string_view key) { return !config::get(key).is_null(); }

}  // namespace brains
