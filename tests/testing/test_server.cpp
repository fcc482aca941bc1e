/*
 * Serves the application on a loopback port and talks to it over real sockets. TestServer builds
 * the module, sets the session and then starts listening; its request helpers add the session
 * cookie and pass on to http(), which opens a new connection per call, or to WsClient, which keeps
 * one open. Header names are put in lower case as a reply is read, and the lookups in HttpReply
 * rely on that.
 */
#include "tests/testing/test_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "base/text.h"
#include "core/loop/agent.h"
#include "settings/paths.h"

namespace e2e::testing {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

}  // namespace

std::optional<std::string> HttpReply::header(std::string_view name) const {
  // Only the wanted name needs folding, as the stored ones are already in lower case. With
  // repeated headers the first one wins; set_cookies() gathers them all for its name.
  std::string want = text::ascii_lower(name);
  for (const auto& [k, v] : headers)
    if (k == want) return v;
  return std::nullopt;
}

std::vector<std::string> HttpReply::set_cookies() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers)
    if (k == "set-cookie") out.push_back(v);
  return out;
}

nlohmann::ordered_json HttpReply::json() const { return nlohmann::ordered_json::parse(body); }

HttpReply http(unsigned short port, const std::string& method, const std::string& target,
               const std::string& body, const HeaderList& headers) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  bhttp::request<bhttp::string_body> req;
  req.method_string(method);
  req.target(target);
  req.version(11);
  bool own_host = false;
  for (const auto& [k, v] : headers) own_host = own_host || text::ascii_iequals(k, "host");
  if (!own_host) req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  // insert() keeps repeated names as separate headers, where set() would replace the earlier one.
  for (const auto& [k, v] : headers) req.insert(k, v);
  req.body() = body;
  // Adds the length header. An empty POST still gets "Content-Length: 0", while an empty GET gets
  // none.
  if (!body.empty() || method == "POST") req.prepare_payload();
  bhttp::write(stream, req);
  beast::flat_buffer buf;
  bhttp::response_parser<bhttp::string_body> parser;
  // Raises the parser's default limit so that large replies can be read whole, up to 64 MiB.
  parser.body_limit(64 * 1024 * 1024);
  // A HEAD reply may announce a length but carries no body; without this the read would wait for
  // bytes that never come.
  if (method == "HEAD") parser.skip(true);
  bhttp::read(stream, buf, parser);
  auto& res = parser.get();
  HttpReply out;
  out.status = static_cast<int>(res.result_int());
  for (const auto& f : res) out.headers.emplace_back(text::ascii_lower(f.name_string()), std::string(f.value()));
  out.body = res.body();
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return out;
}

// ---- WebSocket client

struct WsClient::Impl {
  net::io_context ioc;
  websocket::stream<beast::tcp_stream> ws{ioc};
  int status = 0;
  std::string refusal;
  beast::flat_buffer buf;
};

WsClient::WsClient(unsigned short port, const std::string& target, const HeaderList& headers)
    : impl_(std::make_unique<Impl>()) {
  beast::get_lowest_layer(impl_->ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  // The headers are captured by value, so the decorator holds its own copy.
  impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
    for (const auto& [k, v] : headers) req.insert(k, v);
  }));
  websocket::response_type res;
  beast::error_code ec;
  impl_->ws.handshake(res, "127.0.0.1:" + std::to_string(port), target, ec);
  impl_->status = static_cast<int>(res.result_int());
  if (ec) impl_->refusal = res.body();
}

WsClient::~WsClient() = default;

int WsClient::status() const { return impl_->status; }
const std::string& WsClient::refusal_body() const { return impl_->refusal; }

void WsClient::send_text(const std::string& data) {
  impl_->ws.text(true);
  impl_->ws.write(net::buffer(data));
}

void WsClient::send_binary(const std::string& data) {
  impl_->ws.binary(true);
  impl_->ws.write(net::buffer(data));
}

WsClient::Message WsClient::read(std::chrono::milliseconds timeout) {
  Message out;
  bool done = false;
  beast::error_code result;
  // A read appends to the buffer, so the previous message has to go first.
  impl_->buf.clear();
  impl_->ws.async_read(impl_->buf, [&](beast::error_code ec, std::size_t) {
    done = true;
    result = ec;
  });
  // A context that ran out of work stays stopped, and run_for() would return at once without this.
  impl_->ioc.restart();
  impl_->ioc.run_for(timeout);
  if (!done) {
    // The pending handler refers to this function's locals. Cancelling it and running the context
    // until it has finished keeps it from firing after they are gone.
    beast::get_lowest_layer(impl_->ws).cancel();
    impl_->ioc.restart();
    impl_->ioc.run();
    return {Message::timeout, {}};
  }
  if (result) return {Message::closed, {}};
  out.type = impl_->ws.got_binary() ? Message::binary : Message::text;
  out.data = beast::buffers_to_string(impl_->buf.data());
  return out;
}

int WsClient::close_code() const { return static_cast<int>(impl_->ws.reason().code); }

void WsClient::close() {
  beast::error_code ec;
  impl_->ws.close(websocket::close_code::normal, ec);
}

// ---- the server

TestServer::TestServer() : TestServer(Options{}) {}

TestServer::TestServer(Options o) : token_(o.token) {
  data_dir();
  server::LoadOptions lo;
  lo.release = o.release;
  lo.here = o.here ? *o.here : source_dir();
  if (o.bundle) lo.bundle = *o.bundle;
  lo.start_bridge = false;
  lo.trace = false;
  lo.agent = o.agent;
  module_ = server::build(lo);
  // Runs after the application's own routes are in place and before the server is made from the
  // app.
  if (o.extra_routes) o.extra_routes(module_->app, module_->ctx);
  module_->ctx.set_session(o.token);
  http_ = std::make_unique<server::Server>(module_->app);
  // Port 0 lets the system choose a free port, which port() then reports.
  http_->start({.host = "127.0.0.1", .port = 0, .pool_threads = o.pool_threads});
}

TestServer::~TestServer() {
  // The server was made from module_->app, so it is stopped and destroyed while the module still
  // exists.
  http_->stop();
  http_.reset();
}

unsigned short TestServer::port() const { return http_->port(); }

HttpReply TestServer::request(const std::string& method, const std::string& target, const std::string& body,
                              HeaderList headers, bool with_cookie) {
  if (with_cookie) headers.emplace_back("Cookie", cookie());
  return http(port(), method, target, body, headers);
}

std::unique_ptr<WsClient> TestServer::ws(const std::string& target, bool with_cookie) {
  HeaderList h;
  if (with_cookie) h.emplace_back("Cookie", cookie());
  return std::make_unique<WsClient>(port(), target, h);
}

}  // namespace e2e::testing
