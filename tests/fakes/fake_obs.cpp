/*
 * Plays the server end of a WebSocket recording-control protocol so that a client can be tested
 * against scripted behaviour. A new connection gets its own record and a Hello; later messages are
 * added to that record, then answered according to the script. The recording state sits in the
 * script and is shared by all connections, so a StartRecord on one shows in GetRecordStatus on
 * another. One mutex guards script and records, and replies are gathered under it but sent after
 * it is released.
 */
#include "tests/fakes/fake_obs.h"

#include <mutex>
#include <stdexcept>

#include <openssl/evp.h>

#include "base/base64.h"
#include "base/json.h"
#include "base/ws_server.h"

namespace fakes {

const char* FakeObs::CHALLENGE = "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=";
const char* FakeObs::SALT = "lM1GncleQOaCu9lT1yeUZhFYnMjKFXUxOwI2xLBuIY8=";

namespace {

// Gives the raw digest bytes, not hex, because the login check base64-encodes them.
std::string sha256(const std::string& s) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(s.data(), s.size(), out, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(out), len);
}

// With events_first this goes out ahead of the awaited reply, so a client that takes the next
// message for its answer fails.
json event() { return {{"op", 5}, {"d", {{"eventType", "CurrentSceneChanged"}, {"eventIntent", 4}}}}; }

}  // namespace

std::vector<std::string> ObsConnection::requests() const {
  std::vector<std::string> out;
  // Op 6 is a request; the default of -1 leaves out messages that have no op.
  for (const json& m : sent)
    if (m.value("op", -1) == 6) out.push_back(m["d"].value("requestType", ""));
  return out;
}

// The message is stored before its login is checked, so a refused Identify is found here too.
std::optional<json> ObsConnection::identify() const {
  for (const json& m : sent)
    if (m.value("op", -1) == 1) return m;
  return std::nullopt;
}

// Held by shared_ptr so that the server's callbacks can keep weak references to it. mu guards
// script and conns.
struct FakeObs::Impl {
  mutable std::mutex mu;
  ObsScript script;
  std::vector<ObsConnection> conns;
  std::unique_ptr<ws::Server> server;
  int port = 0;

  // Under mu: the answer to one request.
  json answer(const json& d) {
    std::string type = d.value("requestType", "");
    json status = {{"result", true}, {"code", 100}};
    json data = json::object();
    // Changes the status alone; data stays empty, so a refusal carries no responseData.
    auto refuse = [&](int code, const std::string& comment) {
      status = {{"result", false}, {"code", code}, {"comment", comment}};
    };
    // Tested before the known types, so a scripted refusal of StartRecord leaves the recording
    // state as it was.
    if (!script.refuse.empty() && type == script.refuse) {
      status = script.refuse_status;
    } else if (type == "GetVersion") {
      data = {{"obsVersion", "30.0.0"}, {"obsWebSocketVersion", "5.3.0"}, {"rpcVersion", 1}};
    } else if (type == "GetRecordStatus") {
      data = {{"outputActive", script.recording}, {"outputPaused", false}};
      if (!script.omit_counters) {
        // Both counters are the script's fixed numbers; they do not grow while recording.
        data["outputDuration"] = script.duration_ms;
        data["outputBytes"] = script.bytes;
      }
    } else if (type == "StartRecord") {
      if (script.recording) refuse(500, "");
      else script.recording = true;
    } else if (type == "StopRecord") {
      if (!script.recording) refuse(501, "");
      else {
        script.recording = false;
        if (!script.stop_without_path) data = {{"outputPath", script.output_path}};
      }
    } else {
      refuse(204, "Your request type is not valid.");
    }
    json rd = {{"requestType", type}, {"requestId", d.value("requestId", "")}, {"requestStatus", status}};
    // An empty data object leaves the field out altogether, as after a successful StartRecord.
    if (!data.empty()) rd["responseData"] = data;
    return {{"op", 7}, {"d", rd}};
  }
};

FakeObs::FakeObs(ObsScript script) : impl_(std::make_shared<Impl>()) {
  impl_->script = std::move(script);
  // Impl owns the server and the server gets this callback, so a strong reference here would be a
  // cycle that keeps both alive.
  std::weak_ptr<Impl> weak = impl_;
  impl_->server = std::make_unique<ws::Server>(
      [weak](std::shared_ptr<ws::Session> s) {
        auto impl = weak.lock();
        if (!impl) return;
        size_t index;
        std::string hello;
        {
          std::lock_guard<std::mutex> g(impl->mu);
          // Taken under the same lock as the emplace_back, so it names this connection's slot. An
          // index stays good when the vector grows; a reference would not.
          index = impl->conns.size();
          impl->conns.emplace_back();
          const ObsScript& sc = impl->script;
          json h = {{"op", 0}};
          json d = {{"obsWebSocketVersion", "5.3.0"}, {"rpcVersion", 1}};
          if (sc.password) d["authentication"] = {{"challenge", CHALLENGE}, {"salt", SALT}};
          if (!sc.hello_without_d) h["d"] = d;
          // raw_hello wins over the other Hello settings.
          hello = sc.raw_hello ? *sc.raw_hello : h.dump();
        }
        s->send_text(hello);
        std::weak_ptr<ws::Session> ws = s;
        s->on_message([weak, ws, index](const ws::Message& m) {
          auto impl = weak.lock();
          auto s = ws.lock();
          if (!impl || !s) return;
          // Parsing without exceptions: malformed text becomes a discarded value, which is still
          // recorded but has op -1 and gets no answer.
          json msg = json::parse(m.data, nullptr, false);
          std::vector<std::string> out;
          bool close_auth = false;
          {
            std::lock_guard<std::mutex> g(impl->mu);
            ObsConnection& c = impl->conns[index];
            c.sent.push_back(msg);
            const ObsScript& sc = impl->script;
            int op = msg.is_object() ? msg.value("op", -1) : -1;
            if (op == 1) {
              if (sc.password) {
                // The login is two rounds: base64(sha256(password + salt)) is the secret, and
                // base64(sha256(secret + challenge)) is what the client must send. A missing field
                // compares as an empty string and is refused.
                std::string secret = base64::encode(sha256(*sc.password + SALT));
                std::string want = base64::encode(sha256(secret + CHALLENGE));
                json d = msg.value("d", json::object());
                if (d.value("authentication", "") != want) close_auth = true;
              }
              if (!close_auth) {
                if (sc.events_first) out.push_back(event().dump());
                c.identified = true;
                out.push_back(json{{"op", 2}, {"d", {{"negotiatedRpcVersion", 1}}}}.dump());
              }
            } else if (op == 6 && c.identified) {
              if (sc.events_first) out.push_back(event().dump());
              out.push_back(impl->answer(msg.value("d", json::object())).dump());
            }
          }
          for (auto& o : out) s->send_text(std::move(o));
          if (close_auth) s->close(4009, "Authentication failed.");
        });
        s->on_closed([](const ws::Closed&) {});
      },
      ws::ServerOptions{.thread_name = "fake-obs"});
  ws::Listening l = impl_->server->listen("127.0.0.1", 0);
  if (!l.ok()) throw std::runtime_error("fake OBS cannot listen: " + l.error);
  impl_->port = l.port;
}

// A callback may hold a locked reference at this moment. Without the explicit reset the server
// could then be destroyed inside that callback, when it lets go last.
FakeObs::~FakeObs() { impl_->server.reset(); }

int FakeObs::port() const { return impl_->port; }

std::vector<ObsConnection> FakeObs::connections() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->conns;
}

std::vector<std::string> FakeObs::requests() const {
  std::vector<std::string> out;
  // Grouped by connection in order of arrival: a late request on the first connection is listed
  // before an early one on the second.
  for (const auto& c : connections())
    for (auto& r : c.requests()) out.push_back(r);
  return out;
}

bool FakeObs::recording() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->script.recording;
}

}  // namespace fakes
