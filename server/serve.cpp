// The one place where HTTP and WebSocket meet the sockets (Boost.Beast on Boost.Asio).
#include "server/serve.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/print.h"

namespace server {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::size_t HEADER_LIMIT = 16 * 1024;
constexpr std::size_t WS_MESSAGE_LIMIT = 16 * 1024 * 1024;

}  // namespace

struct Server::Impl {
  class Conn;
  class WsSession;

  const App& app;
  ServeOptions opts;
  net::io_context ioc{1};
  std::optional<net::thread_pool> pool;
  tcp::acceptor acceptor{ioc};
  std::thread loop;
  std::atomic<bool> started{false};
  std::atomic<bool> exiting{false};
  std::atomic<unsigned short> port{0};

  std::mutex mu;
  std::unordered_map<void*, std::weak_ptr<Conn>> conns;
  std::unordered_map<void*, std::weak_ptr<WsSession>> sessions;
  std::condition_variable ws_done;
  int ws_handlers = 0;

  explicit Impl(const App& a) : app(a) {}

  void accept();
  void close_all();
};

// ---- a WebSocket session: reads on the loop into an inbox, writes from a queue on the loop
class Server::Impl::WsSession : public WebSocket, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(Impl& srv, beast::tcp_stream&& stream, Request req)
      : srv_(srv), ws_(std::move(stream)), req_(std::move(req)) {}

  void accept(bhttp::request<bhttp::string_body> handshake, WsHandler handler) {
    ws_.read_message_max(WS_MESSAGE_LIMIT);
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    auto self = shared_from_this();
    ws_.async_accept(handshake, [self, handler = std::move(handler)](beast::error_code ec) {
      if (ec) return self->mark_closed();
      self->open_.store(true);
      self->read_next();
      {
        std::lock_guard<std::mutex> g(self->srv_.mu);
        ++self->srv_.ws_handlers;
      }
      std::thread([self, handler] {
        try {
          handler(self);
        } catch (const std::exception& e) {
          print::tagged("server", "websocket handler failed: " + print::redact(print::describe(e)), 300);
        }
        self->close(1000, "");
        std::lock_guard<std::mutex> g(self->srv_.mu);
        --self->srv_.ws_handlers;
        self->srv_.ws_done.notify_all();
      }).detach();
    });
  }

  const Request& request() const override { return req_; }

  Message receive(std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> g(mu_);
    auto ready = [this] { return !inbox_.empty() || closed_; };
    if (timeout == std::chrono::milliseconds::max()) {
      cv_.wait(g, ready);
    } else if (!cv_.wait_for(g, timeout, ready)) {
      return {Message::timeout, {}};
    }
    if (!inbox_.empty()) {
      Message m = std::move(inbox_.front());
      inbox_.pop_front();
      return m;
    }
    return {Message::closed, {}};
  }

  bool send_text(std::string data) override { return queue(false, std::move(data)); }
  bool send_binary(std::string data) override { return queue(true, std::move(data)); }

  void close(int code, std::string reason) override {
    if (close_asked_.exchange(true)) return;
    auto self = shared_from_this();
    net::post(ws_.get_executor(), [self, code, reason = std::move(reason)] {
      self->close_reason_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
      self->closing_ = true;
      if (!self->writing_) self->do_close();
    });
  }

  bool is_open() const override { return open_.load() && !close_asked_.load(); }

  // From the loop at shutdown: drop the connection at once.
  void abort() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
    mark_closed();
  }

 private:
  bool queue(bool binary, std::string data) {
    if (!is_open()) return false;
    auto self = shared_from_this();
    net::post(ws_.get_executor(), [self, binary, data = std::move(data)]() mutable {
      if (self->closing_ || !self->open_.load()) return;
      self->outbox_.emplace_back(binary, std::move(data));
      if (!self->writing_) self->write_next();
    });
    return true;
  }

  void write_next() {
    writing_ = true;
    auto& [binary, data] = outbox_.front();
    ws_.binary(binary);
    auto self = shared_from_this();
    ws_.async_write(net::buffer(data), [self](beast::error_code ec, std::size_t) {
      self->outbox_.pop_front();
      if (ec) {
        self->writing_ = false;
        return self->mark_closed();
      }
      if (!self->outbox_.empty()) return self->write_next();
      self->writing_ = false;
      if (self->closing_) self->do_close();
    });
  }

  void do_close() {
    if (close_started_) return;
    close_started_ = true;
    if (!open_.load()) return;
    auto self = shared_from_this();
    ws_.async_close(close_reason_, [self](beast::error_code) {});
  }

  void read_next() {
    auto self = shared_from_this();
    ws_.async_read(rbuf_, [self](beast::error_code ec, std::size_t) {
      if (ec) return self->mark_closed();
      Message m{self->ws_.got_binary() ? Message::binary : Message::text, beast::buffers_to_string(self->rbuf_.data())};
      self->rbuf_.consume(self->rbuf_.size());
      {
        std::lock_guard<std::mutex> g(self->mu_);
        self->inbox_.push_back(std::move(m));
      }
      self->cv_.notify_all();
      self->read_next();
    });
  }

  void mark_closed() {
    open_.store(false);
    {
      std::lock_guard<std::mutex> g(mu_);
      closed_ = true;
    }
    cv_.notify_all();
  }

  Impl& srv_;
  websocket::stream<beast::tcp_stream> ws_;
  Request req_;
  beast::flat_buffer rbuf_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Message> inbox_;
  bool closed_ = false;
  std::atomic<bool> open_{false};
  std::atomic<bool> close_asked_{false};
  // loop thread only
  std::deque<std::pair<bool, std::string>> outbox_;
  bool writing_ = false;
  bool closing_ = false;
  bool close_started_ = false;
  websocket::close_reason close_reason_;
};

// ---- one HTTP connection, request after request
class Server::Impl::Conn : public std::enable_shared_from_this<Conn> {
 public:
  Conn(Impl& srv, tcp::socket socket) : srv_(srv), stream_(std::move(socket)) {}

  void start() { read_header(); }

  void abort() {
    beast::error_code ec;
    stream_.socket().close(ec);
  }

 private:
  void read_header() {
    parser_.emplace();
    parser_->header_limit(HEADER_LIMIT);
    // The route's own limit is set once the header is read; the parser would otherwise refuse
    // a large Content-Length before the header could be answered.
    parser_->body_limit((std::numeric_limits<std::uint64_t>::max)());
    stream_.expires_after(srv_.opts.idle_timeout);
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             beast::bind_front_handler(&Conn::on_header, shared_from_this()));
  }

  void on_header(beast::error_code ec, std::size_t) {
    if (ec) return abort();
    auto& h = parser_->get();
    req_ = Request{};
    req_.method = std::string(h.method_string());
    req_.target = std::string(h.target());
    for (const auto& f : h) {
      std::string name(f.name_string());
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      req_.headers.emplace_back(std::move(name), std::string(f.value()));
    }
    split_target(req_);
    keep_alive_ = h.keep_alive();
    head_ = h.method() == bhttp::verb::head;

    if (websocket::is_upgrade(h)) return upgrade();
    bool body_pending = !parser_->is_done();
    if (auto refused = srv_.app.before(req_)) return send(std::move(*refused), body_pending);
    App::Found found = srv_.app.find(req_);
    if (!found.route) return send(App::no_route(found), body_pending);
    route_ = found.route;
    req_.params = std::move(found.params);
    if (!body_pending) return dispatch();

    std::size_t limit = route_->options.body_limit;
    if (auto len = parser_->content_length(); len && *len > limit) return too_large();
    parser_->body_limit(limit);
    auto expect = h[bhttp::field::expect];
    if (beast::iequals(expect, "100-continue")) {
      auto cont = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, 11);
      auto self = shared_from_this();
      return bhttp::async_write(stream_, *cont, [self, cont](beast::error_code ec, std::size_t) {
        if (ec) return self->abort();
        self->read_body();
      });
    }
    read_body();
  }

  void read_body() {
    bhttp::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Conn::on_body, shared_from_this()));
  }

  void on_body(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::body_limit) return too_large();
    if (ec) return abort();
    req_.body = std::move(parser_->get().body());
    dispatch();
  }

  void too_large() { send(Response::json({{"detail", "Request Entity Too Large"}}, 413), true); }

  void dispatch() {
    stream_.expires_never();
    if (!route_->options.pool) return send(srv_.app.run(*route_, req_), false);
    auto self = shared_from_this();
    net::post(*srv_.pool, [self] {
      Response r = self->srv_.app.run(*self->route_, self->req_);
      net::post(self->stream_.get_executor(),
                [self, r = std::move(r)]() mutable { self->send(std::move(r), false); });
    });
  }

  void send(Response r, bool close_after) {
    auto res = std::make_shared<bhttp::response<bhttp::string_body>>();
    res->version(11);
    res->result(static_cast<unsigned>(r.status));
    if (!r.content_type.empty()) res->set(bhttp::field::content_type, r.content_type);
    for (auto& [k, v] : r.headers) res->insert(k, v);
    res->body() = std::move(r.body);
    res->keep_alive(keep_alive_ && !close_after && !srv_.exiting.load());
    res->prepare_payload();
    auto self = shared_from_this();
    auto done = [self, res](beast::error_code ec, std::size_t) {
      if (ec) return self->abort();
      if (!res->keep_alive()) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        return self->linger();
      }
      self->read_header();
    };
    stream_.expires_after(srv_.opts.idle_timeout);
    if (head_) {
      auto sr = std::make_shared<bhttp::response_serializer<bhttp::string_body>>(*res);
      bhttp::async_write_header(stream_, *sr, [sr, done](beast::error_code ec, std::size_t n) { done(ec, n); });
    } else {
      bhttp::async_write(stream_, *res, done);
    }
  }

  // After the last answer: read and drop what the client still sends (an unread body) for a
  // short while, so that closing does not reset the connection before the answer is read.
  void linger() {
    if (!scratch_) {
      scratch_ = std::make_unique<std::array<char, 16384>>();
      stream_.expires_after(std::chrono::seconds(2));
    }
    auto self = shared_from_this();
    stream_.async_read_some(net::buffer(*scratch_), [self](beast::error_code ec, std::size_t) {
      if (ec) return self->abort();
      self->linger();
    });
  }

  void upgrade() {
    const App::Route* route = srv_.app.find_websocket(req_.path);
    if (!route) return send(Response::json({{"detail", "Not Found"}}, 404), true);
    if (auto refused = srv_.app.admit_websocket(req_)) return send(std::move(*refused), true);
    stream_.expires_never();
    auto ws = std::make_shared<WsSession>(srv_, std::move(stream_), std::move(req_));
    {
      std::lock_guard<std::mutex> g(srv_.mu);
      srv_.sessions[ws.get()] = ws;
    }
    ws->accept(parser_->release(), route->ws_handler);
  }

  Impl& srv_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Request req_;
  const App::Route* route_ = nullptr;
  bool keep_alive_ = true;
  bool head_ = false;
  std::unique_ptr<std::array<char, 16384>> scratch_;
};

void Server::Impl::accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor.is_open() || exiting.load()) return;
    if (!ec) {
      socket.set_option(tcp::no_delay(true), ec);
      auto c = std::make_shared<Conn>(*this, std::move(socket));
      {
        std::lock_guard<std::mutex> g(mu);
        for (auto it = conns.begin(); it != conns.end();)
          it = it->second.expired() ? conns.erase(it) : std::next(it);
        conns[c.get()] = c;
      }
      c->start();
    }
    accept();
  });
}

void Server::Impl::close_all() {
  beast::error_code ec;
  acceptor.close(ec);
  std::vector<std::shared_ptr<Conn>> cs;
  std::vector<std::shared_ptr<WsSession>> ws;
  {
    std::lock_guard<std::mutex> g(mu);
    for (auto& [_, w] : conns)
      if (auto c = w.lock()) cs.push_back(c);
    for (auto& [_, w] : sessions)
      if (auto s = w.lock()) ws.push_back(s);
    conns.clear();
    sessions.clear();
  }
  for (auto& c : cs) c->abort();
  for (auto& s : ws) s->abort();
}

Server::Server(const App& app) : impl_(std::make_unique<Impl>(app)) {}

Server::~Server() { stop(); }

void Server::start(const ServeOptions& options) {
  Impl& s = *impl_;
  if (s.loop.joinable() || s.started.load()) throw std::logic_error("server already started");
  s.opts = options;
  tcp::endpoint ep(net::ip::make_address(options.host), options.port);
  s.acceptor.open(ep.protocol());
  s.acceptor.set_option(net::socket_base::reuse_address(true));
  s.acceptor.bind(ep);
  s.acceptor.listen(net::socket_base::max_listen_connections);
  s.port.store(s.acceptor.local_endpoint().port());
  s.pool.emplace(options.pool_threads ? options.pool_threads : 1);
  s.accept();
  std::promise<void> serving;
  auto serving_f = serving.get_future();
  net::post(s.ioc, [&s, &serving] {
    s.started.store(true);
    serving.set_value();
  });
  s.loop = std::thread([&s] {
    auto guard = net::make_work_guard(s.ioc);
    try {
      s.ioc.run();
    } catch (const std::exception& e) {
      print::tagged("server", "event loop failed: " + print::describe(e), 300);
    }
    s.started.store(false);
  });
  serving_f.wait();
}

bool Server::started() const { return impl_->started.load(); }
unsigned short Server::port() const { return impl_->port.load(); }
bool Server::exit_requested() const { return impl_->exiting.load(); }

void Server::request_exit() {
  Impl& s = *impl_;
  if (s.exiting.exchange(true)) return;
  if (!s.loop.joinable()) return;
  net::post(s.ioc, [&s] {
    s.close_all();
    s.ioc.stop();
  });
}

void Server::wait() {
  Impl& s = *impl_;
  if (s.loop.joinable() && std::this_thread::get_id() != s.loop.get_id()) s.loop.join();
  if (s.pool) s.pool->join();
  std::unique_lock<std::mutex> g(s.mu);
  s.ws_done.wait_for(g, std::chrono::seconds(5), [&s] { return s.ws_handlers == 0; });
}

}  // namespace server
