#include "tests/fakes/fake_edge_voice.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "tests/fakes/script_http.h"

#include "tests/fakes/loopback_accept.h"

namespace fakes {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

std::string header_in(std::string_view head, std::string_view name) {
  for (const auto& line : text::split(head, "\r\n")) {
    auto colon = line.find(':');
    if (colon != std::string::npos && text::ascii_iequals(line.substr(0, colon), name)) return line.substr(colon + 1);
  }
  return "";
}

std::string text_frame(const std::string& id, const std::string& path, const std::string& body) {
  return "X-RequestId:" + id + "\r\nContent-Type:application/json; charset=utf-8\r\nPath:" + path + "\r\n\r\n" + body;
}

std::string binary_frame(const std::string& head, const std::string& payload) {
  std::string out;
  out.push_back(static_cast<char>((head.size() >> 8) & 0xFF));
  out.push_back(static_cast<char>(head.size() & 0xFF));
  return out + head + payload;
}

}  // namespace

std::string EdgeFrame::header(std::string_view name) const {
  return header_in(std::string_view(data).substr(0, data.find("\r\n\r\n")), name);
}

std::string EdgeFrame::body() const {
  auto at = data.find("\r\n\r\n");
  return at == std::string::npos ? "" : data.substr(at + 4);
}

std::optional<std::string> EdgeConnection::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (text::ascii_iequals(k, name)) return v;
  return std::nullopt;
}

std::optional<std::string> EdgeConnection::query(std::string_view name) const {
  auto q = target.find('?');
  if (q == std::string::npos) return std::nullopt;
  for (const auto& pair : text::split(target.substr(q + 1), "&")) {
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == name) return eq == std::string::npos ? "" : pair.substr(eq + 1);
  }
  return std::nullopt;
}

std::string FakeEdgeVoice::default_audio() {
  std::string all;
  for (const auto& c : EdgeScript{}.chunks) all += c;
  return all;
}

struct FakeEdgeVoice::Impl {
  explicit Impl(LoopbackAcceptor::Options o) : server(o) {}
  LoopbackAcceptor server;
  std::atomic<bool> stopping{false};
  mutable std::mutex mu;
  std::deque<EdgeScript> scripts;
  std::vector<EdgeConnection> seen;

  EdgeScript next() {
    std::lock_guard<std::mutex> g(mu);
    if (scripts.empty()) return EdgeScript{};
    EdgeScript s = std::move(scripts.front());
    scripts.pop_front();
    return s;
  }

  template <class Ws>
  void play(Ws& ws, const EdgeScript& s, const std::string& id, beast::error_code& ec) {
    auto text = [&](const std::string& path, const std::string& body) {
      ws.text(true);
      ws.write(asio::buffer(text_frame(id, path, body)), ec);
    };
    auto binary = [&](const std::string& frame) {
      ws.binary(true);
      ws.write(asio::buffer(frame), ec);
    };
    switch (s.kind) {
      case EdgeScript::audio: {
        text("turn.start", R"({"context":{"serviceTag":"fake"}})");
        text("response", R"({"context":{"serviceTag":"fake"},"audio":{"type":"inline","streamId":"1"}})");
        // Frames that carry nothing: a binary frame of another path, and audio with no bytes.
        binary(binary_frame("X-RequestId:" + id + "\r\nPath:audio.other\r\n", "NOT-AUDIO"));
        binary(binary_frame("Path:audio\r\nX-RequestId:" + id + "\r\n", ""));
        bool first = true;
        for (const auto& chunk : s.chunks) {
          // The header lines come in either order.
          std::string head = first ? "Path:audio\r\nX-RequestId:" + id + "\r\nContent-Type:audio/mpeg\r\n"
                                   : "X-RequestId:" + id + "\r\nContent-Type:audio/mpeg\r\nX-StreamId:1\r\nPath:audio\r\n";
          first = false;
          binary(binary_frame(head, chunk));
          text("audio.metadata", R"({"Metadata":[{"Type":"WordBoundary"}]})");
        }
        text("turn.end", "{}");
        break;
      }
      case EdgeScript::early_close:
        text("turn.start", "{}");
        if (!s.chunks.empty()) binary(binary_frame("Path:audio\r\n", s.chunks.front()));
        ws.close(websocket::close_code::normal, ec);
        break;
      case EdgeScript::no_audio:
        text("turn.start", "{}");
        text("turn.end", "{}");
        break;
      case EdgeScript::bad_header: {
        std::string f = binary_frame("Path:audio\r\n", "MP3");
        f[0] = static_cast<char>(0x7F);  // claims a header far longer than the frame
        binary(f);
        text("turn.end", "{}");
        break;
      }
      case EdgeScript::silence:
      case EdgeScript::refuse:
        break;
    }
  }

  template <class Stream>
  void serve(Stream& stream) {
    beast::flat_buffer buf;
    bhttp::request<bhttp::string_body> req;
    beast::error_code ec;
    bhttp::read(stream, buf, req, ec);
    if (ec) return;
    EdgeConnection conn;
    conn.target = std::string(req.target());
    for (const auto& f : req) conn.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    size_t index;
    {
      std::lock_guard<std::mutex> g(mu);
      seen.push_back(conn);
      index = seen.size() - 1;
    }
    EdgeScript script = next();
    if (script.kind == EdgeScript::refuse) {
      bhttp::response<bhttp::string_body> res{static_cast<bhttp::status>(script.status), req.version()};
      if (!script.date.empty()) res.set(bhttp::field::date, script.date);
      res.set(bhttp::field::content_type, "text/plain");
      res.body() = "refused";
      res.keep_alive(false);
      res.prepare_payload();
      bhttp::write(stream, res, ec);
      return;
    }
    websocket::stream<Stream&> ws(stream);
    ws.accept(req, ec);
    if (ec) return;
    for (;;) {
      beast::flat_buffer in;
      ws.read(in, ec);
      if (ec) return;  // the client went (or closed), or the fake is stopping
      EdgeFrame f{!ws.got_text(), beast::buffers_to_string(in.data())};
      {
        std::lock_guard<std::mutex> g(mu);
        seen[index].frames.push_back(f);
      }
      if (!f.binary && text::strip(f.header("Path")) == "ssml") {
        play(ws, script, text::strip(f.header("X-RequestId")), ec);
        if (ec || script.kind == EdgeScript::early_close) return;
      }
    }
  }

};

FakeEdgeVoice::FakeEdgeVoice(Tls tls)
    : impl_(std::make_unique<Impl>(LoopbackAcceptor::Options{.tls = tls == Tls::self_signed, .no_delay = true})) {
  impl_->server.start([this](LoopbackAcceptor::Socket& s) { impl_->serve(s); },
                      [this](LoopbackAcceptor::TlsStream& s) { impl_->serve(s); });
}

FakeEdgeVoice::~FakeEdgeVoice() {
  impl_->stopping = true;
  impl_->server.stop();
}

std::string FakeEdgeVoice::url() const {
  return std::string(impl_->server.tls() ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(impl_->server.port()) + "/edge/v1";
}

void FakeEdgeVoice::push(EdgeScript s) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->scripts.push_back(std::move(s));
}

std::vector<EdgeConnection> FakeEdgeVoice::connections() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->seen;
}

size_t FakeEdgeVoice::count() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->seen.size();
}

}  // namespace fakes
