#include "core/services/recorder.h"

#include <chrono>
#include <cmath>

#include <fmt/printf.h>
#include <openssl/evp.h>

#include "base/base64.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/pyprint.h"
#include "base/text.h"
#include "settings/config.h"

namespace recorder {

namespace {

using Clock = std::chrono::steady_clock;

const char* const WS_OFF_HINT =
    "The OBS WebSocket is off. Open OBS -> Tools -> WebSocket Server Settings -> tick 'Enable WebSocket "
    "server' -> OK. It is a one-time setup.";
const char* const PASSWORD_HINT = "OBS is asking for a password. Put that password in config.json under \"obs_password\".";
const char* const NO_PASSWORD = "OBS is asking for a password -- add it to config.json under \"obs_password\"";

std::chrono::milliseconds ms(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(std::max(0.0, seconds) * 1000));
}

Clock::time_point after(double seconds) { return Clock::now() + ms(seconds); }

std::string sha256(const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_sha256(), nullptr) != 1)
    throw ObsError("SHA-256 is not available");
  return std::string(reinterpret_cast<const char*>(out), len);
}

// A missing or empty object member counts as an empty object.
json object_at(const json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_object()) return json::object();
  return j[key];
}

double number_or_zero(const json& v) { return v.is_number() ? v.get<double>() : 0.0; }

// The next message as a JSON object; the peer closing or a message of another shape fails.
json next(ws::Client& c) {
  auto m = c.read();
  if (!m) {
    ws::Closed how = c.closed();
    std::string why = how.error.empty() ? how.reason : how.error;
    throw ObsError("OBS closed the connection" + (how.code ? " (" + std::to_string(how.code) + ")" : std::string()) +
                   (why.empty() ? "" : ": " + why));
  }
  auto j = json_io::parse(m->data, json_io::OUTSIDE_DEPTH);
  if (!j || !j->is_object()) throw ObsError("OBS sent a message that is not a JSON object");
  return *j;
}

bool has_op(const json& msg, int op) {
  return msg.contains("op") && msg["op"].is_number_integer() && msg["op"].get<long long>() == op;
}

void quietly_close(ws::Client& c) {
  try {
    c.close();
  } catch (const std::exception&) {
    // the application may already be gone; nothing waits on this connection
  }
}

std::string describe(const std::exception& e) { return text::cut(print::describe(e), 90); }

}  // namespace

int _port() {
  json v = config::get("obs_port");
  if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return 4455;
  long p = pyprint::int_of(v);
  return p == 0 ? 4455 : static_cast<int>(p);
}

std::string _password() { return text::strip(config::get_str("obs_password")); }

std::string _auth(const std::string& password, const std::string& salt, const std::string& challenge) {
  std::string secret = base64::encode(sha256(password + salt));
  return base64::encode(sha256(secret + challenge));
}

ws::Client _connect(double timeout) {
  ws::ClientOptions opts;
  opts.connect_timeout = ms(timeout);
  opts.read_timeout = ms(timeout);
  ws::Client c = ws::Client::connect("ws://127.0.0.1:" + std::to_string(_port()), opts);
  try {
    json hello = object_at(next(c), "d");
    json identify = {{"rpcVersion", hello.contains("rpcVersion") ? hello["rpcVersion"] : json(1)}};
    json auth = hello.contains("authentication") ? hello["authentication"] : json();
    if (!config::is_empty(auth)) {
      std::string password = _password();
      if (password.empty()) throw ObsError(NO_PASSWORD);
      if (!auth.is_object() || !auth.contains("salt") || !auth["salt"].is_string() || !auth.contains("challenge") ||
          !auth["challenge"].is_string())
        throw ObsError("OBS asked for a login without its salt and challenge");
      identify["authentication"] = _auth(password, auth["salt"].get<std::string>(), auth["challenge"].get<std::string>());
    }
    c.send_text(json{{"op", OP_IDENTIFY}, {"d", identify}}.dump());
    auto end = after(timeout);
    while (Clock::now() < end)
      if (has_op(next(c), OP_IDENTIFIED)) return c;
    throw ObsError("OBS rejected the login");
  } catch (...) {
    quietly_close(c);
    throw;
  }
}

json _ask(const std::string& req, const json& data, double timeout) {
  ws::Client c = _connect(timeout);
  try {
    json payload = (data.is_object() && !data.empty()) ? data : json::object();
    c.send_text(json{{"op", OP_REQUEST}, {"d", {{"requestType", req}, {"requestId", "ostrel"}, {"requestData", payload}}}}
                    .dump());
    auto end = after(timeout);
    while (Clock::now() < end) {
      json msg = next(c);
      if (!has_op(msg, OP_RESPONSE)) continue;
      json d = object_at(msg, "d");
      json st = object_at(d, "requestStatus");
      if (!(st.contains("result") && st["result"].is_boolean() && st["result"].get<bool>())) {
        std::string why = "OBS refused";
        if (st.contains("comment") && !config::is_empty(st["comment"])) why = config::text_form(st["comment"]);
        else if (st.contains("code") && !config::is_empty(st["code"])) why = config::text_form(st["code"]);
        throw ObsError(why);
      }
      json out = object_at(d, "responseData");
      quietly_close(c);
      return out;
    }
    throw ObsError("OBS did not answer in time");
  } catch (...) {
    quietly_close(c);
    throw;
  }
}

std::string why_not() {
  try {
    _ask("GetVersion", nullptr, 4);
    return "";
  } catch (const std::exception& e) {
    std::string t = print::describe(e);
    std::string low = text::lower(t);
    if (text::contains(low, "refused") || text::contains(t, "10061")) return WS_OFF_HINT;
    if (text::contains(low, "password")) return PASSWORD_HINT;
    return "Could not reach OBS: " + text::cut(t, 90);
  }
}

bool available() {
  try {
    _ask("GetVersion", nullptr, 4);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool is_recording() {
  try {
    json d = _ask("GetRecordStatus", nullptr, 5);
    return d.contains("outputActive") && d["outputActive"].is_boolean() && d["outputActive"].get<bool>();
  } catch (const std::exception&) {
    return false;
  }
}

std::string start() {
  if (is_recording()) return "Recording is already running, sir.";
  try {
    _ask("StartRecord");
    return "Recording started -- full screen, with sound.";
  } catch (const std::exception& e) {
    std::string hint = why_not();
    return hint.empty() ? "Recording could not start: " + describe(e) : hint;
  }
}

std::string stop() {
  try {
    json d = _ask("StopRecord");
    std::string path = d.contains("outputPath") && d["outputPath"].is_string() ? d["outputPath"].get<std::string>() : "";
    return path.empty() ? "Recording stopped." : "Recording stopped. File: " + path;
  } catch (const std::exception& e) {
    if (!is_recording()) return "No recording was running, sir.";
    std::string hint = why_not();
    return hint.empty() ? "Could not stop it: " + describe(e) : hint;
  }
}

std::string status() {
  json d;
  try {
    d = _ask("GetRecordStatus", nullptr, 5);
  } catch (const std::exception&) {
    std::string hint = why_not();
    return hint.empty() ? "Could not reach OBS." : hint;
  }
  if (!(d.contains("outputActive") && d["outputActive"].is_boolean() && d["outputActive"].get<bool>()))
    return "Recording is stopped.";
  long long secs = static_cast<long long>(std::floor(number_or_zero(d.value("outputDuration", json())) / 1000));
  double mb = number_or_zero(d.value("outputBytes", json())) / 1048576;
  // %.1f rounds the exact binary value half to even, as the one-decimal rounding asks.
  return fmt::sprintf("Recording is running -- %d:%02d, %s MB.", secs / 60, secs % 60, fmt::sprintf("%.1f", mb));
}

}  // namespace recorder
