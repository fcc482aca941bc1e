#include "core/live/session.h"

#include <fstream>
#include <sstream>

#include "base/json_io.h"
#include "base/base64.h"
#include "base/http.h"
#include "base/print.h"
#include "base/text.h"
#include "base/ws_client.h"
#include "base/trace.h"
#include "core/live/internal.h"
#include "core/live/prompt.h"
#include "settings/config.h"
#include "settings/paths.h"

namespace live {

Error::Error(std::string kind, const std::string& message)
    : std::runtime_error(message), kind_(std::move(kind)), printed_(kind_ + "(" + text::repr(message) + ")") {}

Error::Error(std::string kind, std::string printed_args, bool)
    : std::runtime_error(printed_args), kind_(std::move(kind)), printed_(kind_ + "(" + printed_args + ")") {}

Error live_closed(int code, const std::string& reason) {
  Error e("LiveClosed", std::to_string(code) + ", " + text::repr(reason), true);
  e.close_code_ = code;
  return e;
}

std::string printed(const std::exception& e) {
  if (auto* le = dynamic_cast<const Error*>(&e)) return le->printed();
  std::string d = print::describe(e);
  std::string kind = d.substr(0, d.find(':'));
  return kind + "(" + text::repr(e.what()) + ")";
}

void _trace(const std::string& msg) { trace::t("### LIVE: " + msg); }

json cfg() {
  static const std::filesystem::path CFG_PATH = paths::memory("live.json");
  json out = {{"voice", "Kore"},
              {"models", json::array({"gemini-3.8-live", "gemini-2.5-flash-native-audio-latest",
                                      "gemini-3.1-flash-live-preview"})},
              {"intro", true}};
  try {
    std::ifstream in(CFG_PATH, std::ios::binary);
    if (!in) return out;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string body = ss.str();
    // A byte-order mark makes the file unreadable as JSON, as it does for a strict reader.
    if (text::startswith(body, "\xEF\xBB\xBF")) return out;
    json got = json_io::object_of(body, json_io::FILE_DEPTH);
    json merged = out;
    for (const char* k : {"voice", "models", "intro"})
      if (got.contains(k)) merged[k] = got[k];
    return merged;
  } catch (const std::exception&) {
    return out;
  }
}

json live_config(const json& voice, const std::optional<std::string>& handle, bool resume) {
  if (!voice.is_string()) throw Error("TypeError", "the live voice must be a text");
  json c = {
      {"generationConfig",
       {{"responseModalities", json::array({"AUDIO"})},
        {"speechConfig", {{"voiceConfig", {{"prebuiltVoiceConfig", {{"voiceName", voice}}}}}}}}},
      {"systemInstruction", {{"parts", json::array({{{"text", system_prompt()}}})}}},
      {"tools", json::array({{{"functionDeclarations", tool_declarations()}}})},
      {"inputAudioTranscription", json::object()},
      {"outputAudioTranscription", json::object()},
  };
  if (resume) {
    c["contextWindowCompression"] = {{"slidingWindow", json::object()}};
    json sr = json::object();
    if (handle) sr["handle"] = *handle;
    c["sessionResumption"] = sr;
  }
  return c;
}

namespace {

using Clock = std::chrono::steady_clock;


std::string hide(std::string s, const std::string& key) {
  return key.empty() ? s : text::replace(s, key, "***");
}

Error transport_error(const ws::ClientError& e, const std::string& key) {
  std::string msg = hide(e.what(), key);
  switch (e.kind()) {
    case ws::ClientError::bad_url: return Error("InvalidURI", msg);
    case ws::ClientError::connect:
      if (text::startswith(msg, "cannot find")) return Error("gaierror", "getaddrinfo failed: " + msg);
      return Error("ConnectionError", msg);
    case ws::ClientError::tls: return Error("SSLError", msg);
    case ws::ClientError::refused:
      return Error("InvalidStatus", "server rejected WebSocket connection: HTTP " + std::to_string(e.status()));
    case ws::ClientError::timeout: return Error("TimeoutError", "timed out");
    case ws::ClientError::io: break;
  }
  return Error("ConnectionClosedError", msg);
}

Error ended(const ws::Closed& c) {
  if (c.code != 0) return live_closed(c.code, c.reason);
  return Error("ConnectionClosedError", c.error.empty() ? "no close frame received or sent" : c.error);
}

class GeminiSession : public Session {
 public:
  GeminiSession(ws::Client c, std::string key) : c_(std::move(c)), key_(std::move(key)) {}
  ~GeminiSession() override { close(); }

  void send_audio(const std::string& pcm) override {
    send({{"realtimeInput", {{"audio", {{"mimeType", "audio/pcm;rate=16000"}, {"data", base64_of(pcm)}}}}}});
  }
  void send_turn(const std::string& text) override {
    send({{"clientContent",
           {{"turns", json::array({{{"role", "user"}, {"parts", json::array({{{"text", text}}})}}})},
            {"turnComplete", true}}}});
  }
  void send_tool_response(const json& responses) override {
    send({{"toolResponse", {{"functionResponses", responses}}}});
  }
  std::optional<json> receive(std::chrono::milliseconds wait) override {
    ws::Received r = c_.receive(wait);
    if (r.kind == ws::Received::timeout) return std::nullopt;
    if (r.kind == ws::Received::closed) throw ended(c_.closed());
    // Not JSON: nothing of it can be read, like a message without any known member.
    return json_io::object_of(r.msg.data);
  }
  void close() override {
    try {
      c_.close(1000);
    } catch (const std::exception&) {
      // closing a connection that broke already
    }
  }

 private:
  static std::string base64_of(const std::string& pcm) { return base64::encode(pcm); }
  void send(const json& m) {
    try {
      c_.send_text(dump(m));
    } catch (const ws::ClientError& e) {
      if (c_.closed().code != 0) throw ended(c_.closed());
      throw transport_error(e, key_);
    }
  }
  ws::Client c_;
  std::string key_;
};

}  // namespace

std::shared_ptr<Session> _real_connect(const std::string& model, const json& config, KeyForm& form) {
  std::string url = config::get_str("gemini_live_url", DEFAULT_LIVE_URL);
  std::string key = config::attrs().GEMINI_API_KEY.value_or("");
  if (text::strip(key).empty()) throw Error("ValueError", "no Gemini API key is set");
  auto until = Clock::now() + ATTEMPT_LIMIT;
  auto left = [&] {
    auto d = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return std::max(d, std::chrono::milliseconds(1));
  };
  auto open = [&](bool in_query) {
    ws::ClientOptions o;
    o.connect_timeout = left();
    o.read_timeout = std::chrono::seconds(10);
    std::string target = url;
    if (in_query) target += (url.find('?') == std::string::npos ? "?key=" : "&key=") + http::percent_encode(key);
    else o.headers = {{"x-goog-api-key", key}};
    return ws::Client::connect(target, o);
  };
  std::optional<ws::Client> c;
  try {
    try {
      c.emplace(open(form.in_query));
    } catch (const ws::ClientError& e) {
      // Some deployments take the key only as a query parameter on the upgrade.
      if (form.in_query || e.kind() != ws::ClientError::refused || (e.status() != 401 && e.status() != 403)) throw;
      c.emplace(open(true));
      form.in_query = true;
      _trace("the key header was refused; using " + text::replace(url, key, "***") + "?key=***");
    }
  } catch (const ws::ClientError& e) {
    throw transport_error(e, key);
  }
  c->start_reader();
  json setup = {{"model", "models/" + model}};
  for (const auto& [k, v] : config.items()) setup[k] = v;
  try {
    c->send_text(dump(json{{"setup", setup}}));
  } catch (const ws::ClientError& e) {
    throw transport_error(e, key);
  }
  for (;;) {
    auto wait = until - Clock::now();
    if (wait <= Clock::duration::zero()) throw Error("TimeoutError", "timed out");
    ws::Received r = c->receive(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
    if (r.kind == ws::Received::closed) throw ended(c->closed());
    if (r.kind == ws::Received::timeout) continue;
    if (json_io::object_of(r.msg.data).contains("setupComplete")) break;
  }
  return std::make_shared<GeminiSession>(std::move(*c), key);
}

}  // namespace live
