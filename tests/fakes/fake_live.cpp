#include "tests/fakes/fake_live.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/base64.h"
#include "base/json.h"
#include "base/text.h"
#include "tests/fakes/loopback_accept.h"

namespace fakes {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

json LiveFrame::json() const {
  auto j = json::parse(data, nullptr, false);
  return j.is_discarded() ? nlohmann::ordered_json() : j;
}

std::optional<std::string> LiveConnection::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (text::ascii_iequals(k, name)) return v;
  return std::nullopt;
}

std::vector<json> LiveConnection::messages(std::string_view member) const {
  std::vector<json> out;
  for (const auto& f : frames) {
    auto j = f.json();
    if (j.is_object() && j.contains(member)) out.push_back(j);
  }
  return out;
}

json FakeLive::setup_complete() { return {{"setupComplete", json::object()}}; }
json FakeLive::heard(const std::string& t) { return {{"serverContent", {{"inputTranscription", {{"text", t}}}}}}; }
json FakeLive::said(const std::string& t) { return {{"serverContent", {{"outputTranscription", {{"text", t}}}}}}; }
json FakeLive::audio(const std::string& pcm) {
  json part = {{"inlineData", {{"mimeType", "audio/pcm;rate=24000"}, {"data", base64::encode(pcm)}}}};
  return {{"serverContent", {{"modelTurn", {{"parts", json::array({part})}}}}}};
}
json FakeLive::turn_complete() { return {{"serverContent", {{"turnComplete", true}}}}; }
json FakeLive::tool_call(const json& calls) { return {{"toolCall", {{"functionCalls", calls}}}}; }
json FakeLive::resumption(const std::string& handle, bool resumable) {
  return {{"sessionResumptionUpdate", {{"newHandle", handle}, {"resumable", resumable}}}};
}

struct FakeLive::Impl {
  LoopbackAcceptor server{LoopbackAcceptor::Options{.tls = false, .no_delay = true}};
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::deque<LiveScript> scripts;
  std::vector<LiveConnection> seen;

  LiveScript next() {
    std::lock_guard<std::mutex> g(mu);
    if (scripts.empty()) return LiveScript{};
    LiveScript s = std::move(scripts.front());
    scripts.pop_front();
    return s;
  }

  template <class F>
  void change(size_t index, F&& f) {
    {
      std::lock_guard<std::mutex> g(mu);
      f(seen[index]);
    }
    cv.notify_all();
  }

  // Reads one client message into the record; false when the connection ended.
  template <class Ws>
  bool read_one(Ws& ws, size_t index, std::string* got = nullptr) {
    beast::flat_buffer in;
    beast::error_code ec;
    ws.read(in, ec);
    if (ec) return false;
    LiveFrame f{!ws.got_text(), beast::buffers_to_string(in.data()), Clock::now()};
    if (got) *got = f.data;
    change(index, [&](LiveConnection& c) { c.frames.push_back(std::move(f)); });
    return true;
  }

  void serve(LoopbackAcceptor::Socket& sock) {
    beast::flat_buffer buf;
    bhttp::request<bhttp::string_body> req;
    beast::error_code ec;
    bhttp::read(sock, buf, req, ec);
    if (ec) return;
    LiveConnection conn;
    conn.target = std::string(req.target());
    for (const auto& f : req) conn.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    bool header_key = conn.header("x-goog-api-key").has_value();
    size_t index;
    {
      std::lock_guard<std::mutex> g(mu);
      seen.push_back(conn);
      index = seen.size() - 1;
    }
    cv.notify_all();
    LiveScript script = next();
    auto finish = [&] { change(index, [](LiveConnection& c) { c.ended = true; }); };
    int status = script.refuse_header_key && header_key ? 401 : script.upgrade_status;
    if (status != 101) {
      bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(status), req.version()};
      res.set(bhttp::field::content_type, "text/plain");
      res.body() = "refused";
      res.keep_alive(false);
      res.prepare_payload();
      bhttp::write(sock, res, ec);
      return finish();
    }
    websocket::stream<LoopbackAcceptor::Socket&> ws(sock);
    ws.control_callback([this, index](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::pong) change(index, [](LiveConnection& c) { ++c.pongs; });
    });
    ws.accept(req, ec);
    if (ec) return finish();
    auto send = [&](const std::string& data) {
      ws.binary(script.binary_frames);
      ws.write(asio::buffer(data), ec);
      change(index, [](LiveConnection& c) { c.sent_at.push_back(Clock::now()); });
      return !ec;
    };
    // The setup comes first.
    if (!read_one(ws, index)) return finish();
    if (script.setup == LiveScript::refuse) {
      ws.close(websocket::close_reason(static_cast<websocket::close_code>(script.refuse_code), script.refuse_reason), ec);
      while (read_one(ws, index)) {
      }
      return finish();
    }
    if (script.setup == LiveScript::complete && !send(setup_complete().dump())) return finish();
    for (const LiveStep& step : script.steps) {
      switch (step.kind) {
        case LiveStep::send:
          if (!send(step.data)) return finish();
          break;
        case LiveStep::wait_for: {
          auto until = Clock::now() + (step.time.count() > 0 ? step.time : std::chrono::milliseconds(10000));
          std::string got;
          do {
            if (Clock::now() > until || !read_one(ws, index, &got)) return finish();
          } while (got.find(step.data) == std::string::npos);
          break;
        }
        case LiveStep::ping:
          ws.ping({}, ec);
          if (ec) return finish();
          break;
        case LiveStep::pause:
          std::this_thread::sleep_for(step.time);  // the script's own pacing
          break;
        case LiveStep::close:
          ws.close(websocket::close_reason(static_cast<websocket::close_code>(step.code), step.reason), ec);
          while (read_one(ws, index)) {
          }
          return finish();
        case LiveStep::drop:
          sock.close(ec);
          return finish();
      }
    }
    while (read_one(ws, index)) {
    }
    finish();
  }
};

FakeLive::FakeLive() : impl_(std::make_unique<Impl>()) {
  impl_->server.start([this](LoopbackAcceptor::Socket& s) { impl_->serve(s); }, nullptr);
}

FakeLive::~FakeLive() { impl_->server.stop(); }

std::string FakeLive::url() const { return "ws://127.0.0.1:" + std::to_string(impl_->server.port()) + "/ws/live"; }

void FakeLive::push(LiveScript s) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->scripts.push_back(std::move(s));
}

std::vector<LiveConnection> FakeLive::connections() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->seen;
}

size_t FakeLive::count() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->seen.size();
}

bool FakeLive::wait(const std::function<bool(const std::vector<LiveConnection>&)>& done,
                    std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lk(impl_->mu);
  return impl_->cv.wait_for(lk, limit, [&] { return done(impl_->seen); });
}

bool FakeLive::wait_message(size_t index, std::string_view member, std::string_view part,
                            std::chrono::milliseconds limit) const {
  return wait([&](const std::vector<LiveConnection>& all) {
    if (all.size() <= index) return false;
    for (const auto& m : all[index].messages(member))
      if (m.dump(-1, ' ', false, json::error_handler_t::replace).find(part) != std::string::npos) return true;
    return false;
  }, limit);
}

}  // namespace fakes
