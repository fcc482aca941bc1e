// The WebSocket server behind ws_server.h (Boost.Beast on Boost.Asio, one loop thread).
#include "base/ws_server.h"

#include <pthread.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "base/print.h"
#include "base/ws_write_queue.h"

namespace ws {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// "<kind>: <what>: <reason>", without the source locations that Boost adds to its own errors.
std::string failure(const std::string& what, const beast::error_code& ec) {
  if (ec.category() == boost::system::system_category() || ec.category() == boost::system::generic_category())
    return print::describe(std::system_error(ec.value(), std::system_category(), what));
  return print::describe(std::runtime_error(what + ": " + ec.message()));
}

class SessionImpl : public Session, public std::enable_shared_from_this<SessionImpl> {
 public:
  SessionImpl(tcp::socket socket, const ServerOptions& opts)
      : ex_(socket.get_executor()), ws_(std::in_place, std::move(socket)), tag_(opts.thread_name) {
    beast::error_code ec;
    auto ep = beast::get_lowest_layer(*ws_).socket().remote_endpoint(ec);
    if (!ec) peer_ = ep.address().to_string() + ":" + std::to_string(ep.port());
    ws_->read_message_max(opts.max_message);
    // Beast pings once half the idle time has passed without traffic and gives up at the full
    // idle time, so twice the interval gives the peer one interval to answer.
    websocket::stream_base::timeout t{};
    t.handshake_timeout = opts.handshake_timeout;
    t.idle_timeout = opts.ping_interval * 2;
    t.keep_alive_pings = true;
    ws_->set_option(t);
    ws_->control_callback([this](websocket::frame_type kind, std::string_view) {
      if (kind == websocket::frame_type::pong && on_pong_) on_pong_();
    });
  }

  // Loop thread: the handshake, then `opened`, then the first read.
  void start(std::function<void(const std::shared_ptr<SessionImpl>&)> opened) {
    auto self = shared_from_this();
    ws_->async_accept([self, opened = std::move(opened)](beast::error_code ec) {
      if (ec) return;
      self->open_.store(true);
      opened(self);
      self->read_next();
    });
  }

  void on_message(std::function<void(const Message&)> handler) override { on_message_ = std::move(handler); }
  void on_closed(std::function<void(const Closed&)> handler) override { on_closed_ = std::move(handler); }

  bool send_text(std::string data) override { return queue(false, std::move(data)); }
  bool send_binary(std::string data) override { return queue(true, std::move(data)); }

  void close(int code, std::string reason) override {
    if (close_asked_.exchange(true)) return;
    auto self = shared_from_this();
    net::post(ex_, [self, code, reason = std::move(reason)] {
      // A close frame holds at most 123 bytes of reason.
      std::string_view why(reason);
      self->close_reason_ = websocket::close_reason(static_cast<websocket::close_code>(code), why.substr(0, 123));
      // Frames sent before the close go first, even when their drain has not run yet.
      self->drain();
      self->closing_ = true;
      if (!self->outbox_.writing()) self->do_close();
    });
  }

  bool is_open() const override { return open_.load() && !close_asked_.load(); }
  const std::string& peer() const override { return peer_; }
  void on_pong(std::function<void()> handler) override { on_pong_ = std::move(handler); }
  void set_max_message(std::size_t bytes) override {
    if (ws_) ws_->read_message_max(bytes);
  }

  // Loop thread, at shutdown: drop the connection at once.
  void abort() {
    beast::error_code ec;
    if (ws_) beast::get_lowest_layer(*ws_).socket().close(ec);
  }

  // After the loop has ended for good: nothing may be queued on it any more.
  void orphan() {
    open_.store(false);
    close_asked_.store(true);
  }

 private:
  bool queue(bool binary, std::string data) {
    if (!is_open()) return false;
    if (outbox_.stage(binary, std::move(data))) net::post(ex_, [self = shared_from_this()] { self->drain(); });
    return true;
  }

  // Loop thread.
  void drain() {
    if (closing_ || finished_) return;
    auto self = shared_from_this();
    outbox_.drain(*ws_, [self](beast::error_code ec) {
      // A failed write also fails the pending read, which ends the session.
      if (ec || self->finished_) return;
      if (self->closing_) self->do_close();
    });
  }

  void do_close() {
    if (close_started_ || finished_) return;
    close_started_ = true;
    auto self = shared_from_this();
    ws_->async_close(close_reason_, [self](beast::error_code ec) {
      self->finish(ec ? ec : beast::error_code(websocket::error::closed));
    });
  }

  void read_next() {
    auto self = shared_from_this();
    ws_->async_read(rbuf_, [self](beast::error_code ec, std::size_t) {
      // Our own close reads the peer's answer itself and cancels this read; its handler ends
      // the session.
      if (ec == net::error::operation_aborted && self->close_started_) return;
      if (ec) return self->finish(ec);
      Message m{self->ws_->got_binary() ? Message::binary : Message::text, beast::buffers_to_string(self->rbuf_.data())};
      self->rbuf_.consume(self->rbuf_.size());
      if (!self->close_asked_.load() && self->on_message_) {
        try {
          self->on_message_(m);
        } catch (const std::exception& e) {
          self->handler_failed(e);
        }
      }
      self->read_next();
    });
  }

  void finish(const beast::error_code& ec) {
    if (finished_) return;
    finished_ = true;
    open_.store(false);
    close_asked_.store(true);
    Closed info;
    const auto& why = ws_->reason();
    info.code = static_cast<int>(why.code);
    info.reason.assign(why.reason.data(), why.reason.size());
    if (ec != websocket::error::closed) info.error = ec.message();
    // Dropped before the call so that handlers holding this session do not keep it alive.
    auto closed = std::move(on_closed_);
    on_message_ = nullptr;
    on_closed_ = nullptr;
    on_pong_ = nullptr;
    outbox_.drop();
    // The stream belongs to the loop's context: let it go now, on the loop, so that a session
    // kept by its owner after the server is gone holds nothing of that context.
    net::post(ex_, [self = shared_from_this()] { self->ws_.reset(); });
    if (closed) {
      try {
        closed(info);
      } catch (const std::exception& e) {
        print::tagged(tag_, "session handler failed: " + print::redact(print::describe(e)), 300);
      }
    }
  }

  void handler_failed(const std::exception& e) {
    print::tagged(tag_, "session handler failed: " + print::redact(print::describe(e)), 300);
    close(1011, "");
  }

  net::any_io_executor ex_;
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  std::string tag_;
  std::string peer_;
  beast::flat_buffer rbuf_;
  std::atomic<bool> open_{false};
  std::atomic<bool> close_asked_{false};
  // loop thread only
  std::function<void(const Message&)> on_message_;
  std::function<void(const Closed&)> on_closed_;
  std::function<void()> on_pong_;
  WriteQueue outbox_;
  bool closing_ = false;
  bool close_started_ = false;
  bool finished_ = false;
  websocket::close_reason close_reason_;
};

}  // namespace

struct Server::Impl {
  ServerOptions opts;
  SessionHandler on_session;
  net::io_context ioc{1};
  net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
  tcp::acceptor acceptor{ioc};
  net::steady_timer retry{ioc};
  std::atomic<bool> listening{false};
  std::atomic<int> port{0};
  std::thread loop;
  std::promise<void> loop_ended;
  // loop thread only
  bool shutting = false;
  std::vector<std::weak_ptr<SessionImpl>> sessions;
  std::vector<std::weak_ptr<net::steady_timer>> timers;

  void run() {
    std::string name = opts.thread_name.substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
    for (;;) {
      try {
        ioc.run();
        return;
      } catch (const std::exception& e) {
        print::tagged(opts.thread_name, "event loop: " + print::redact(print::describe(e)), 300);
      }
    }
  }

  Listening bind(const std::string& host, int wanted) {
    Listening r;
    if (wanted < 0 || wanted > 65535) {
      r.error = print::describe(std::out_of_range("port must be 0-65535, not " + std::to_string(wanted)));
      return r;
    }
    if (acceptor.is_open()) {
      r.error = print::describe(std::logic_error("already listening"));
      return r;
    }
    beast::error_code ec;
    tcp::endpoint ep;
    auto addr = net::ip::make_address(host, ec);
    if (!ec) {
      ep = tcp::endpoint(addr, static_cast<unsigned short>(wanted));
    } else {
      tcp::resolver resolver(ioc);
      auto found = resolver.resolve(host, std::to_string(wanted),
                                    tcp::resolver::passive | tcp::resolver::numeric_service, ec);
      if (ec || found.empty()) {
        r.error = failure("cannot resolve " + host, ec ? ec : net::error::host_not_found);
        return r;
      }
      ep = found.begin()->endpoint();
    }
    std::string where = host + ":" + std::to_string(wanted);
    auto fail = [&](const std::string& what) {
      beast::error_code ignored;
      acceptor.close(ignored);
      r.error = failure(what + " " + where, ec);
      return r;
    };
    if (acceptor.open(ep.protocol(), ec); ec) return fail("cannot open a socket for");
    // A port left in TIME_WAIT by the last run's phones binds again; never reuse_port, so two
    // live servers cannot share it.
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (acceptor.bind(ep, ec); ec) return fail("cannot bind");
    if (acceptor.listen(net::socket_base::max_listen_connections, ec); ec) return fail("cannot listen on");
    auto local = acceptor.local_endpoint(ec);
    if (ec) return fail("cannot read the address of");
    r.port = local.port();
    return r;
  }

  void accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (!acceptor.is_open() || ec == net::error::operation_aborted) return;
      if (ec) {
        // Out of descriptors and the like: try again shortly instead of spinning.
        retry.expires_after(std::chrono::milliseconds(100));
        retry.async_wait([this](beast::error_code e) {
          if (!e && acceptor.is_open()) accept();
        });
        return;
      }
      socket.set_option(tcp::no_delay(true), ec);
      auto s = std::make_shared<SessionImpl>(std::move(socket), opts);
      s->start([this](const std::shared_ptr<SessionImpl>& s) { opened(s); });
      accept();
    });
  }

  void opened(const std::shared_ptr<SessionImpl>& s) {
    if (shutting) return s->abort();
    std::erase_if(sessions, [](const std::weak_ptr<SessionImpl>& w) { return w.expired(); });
    sessions.push_back(s);
    try {
      if (on_session) on_session(s);
    } catch (const std::exception& e) {
      print::tagged(opts.thread_name, "session handler failed: " + print::redact(print::describe(e)), 300);
      s->close(1011, "");
    }
  }

  void close_listener() {
    beast::error_code ec;
    retry.cancel();
    acceptor.close(ec);
    listening.store(false);
  }

  void shutdown() {
    shutting = true;
    close_listener();
    for (auto& w : sessions)
      if (auto s = w.lock()) s->abort();
    for (auto& w : timers)
      if (auto t = w.lock()) t->cancel();
  }
};

Server::Server(SessionHandler on_session, ServerOptions options) : impl_(std::make_shared<Impl>()) {
  impl_->opts = std::move(options);
  impl_->on_session = std::move(on_session);
  impl_->loop = std::thread([impl = impl_] {
    impl->run();
    impl->loop_ended.set_value();
  });
}

Server::~Server() {
  Impl* p = impl_.get();
  auto ended = p->loop_ended.get_future();
  p->work.reset();
  net::post(p->ioc, [p] { p->shutdown(); });
  if (std::this_thread::get_id() == p->loop.get_id()) {
    // Destroyed from one of its own handlers: the loop ends once that handler returns.
    p->ioc.stop();
    p->loop.detach();
    return;
  }
  // The sessions wind down on their own once their sockets are closed; a stuck one is cut off.
  if (ended.wait_for(std::chrono::seconds(2)) != std::future_status::ready) p->ioc.stop();
  p->loop.join();
  for (auto& w : p->sessions)
    if (auto s = w.lock()) s->orphan();
}

Listening Server::listen(const std::string& host, int port) {
  auto result = std::make_shared<std::promise<Listening>>();
  auto f = result->get_future();
  listen_async(host, port, [result](const Listening& l) { result->set_value(l); });
  return f.get();
}

void Server::listen_async(const std::string& host, int port, std::function<void(const Listening&)> done) {
  Impl* p = impl_.get();
  net::post(p->ioc, [p, host, port, done = std::move(done)] {
    Listening r;
    if (p->shutting) {
      r.error = print::describe(std::logic_error("the server is shutting down"));
    } else {
      r = p->bind(host, port);
    }
    if (r.ok()) {
      p->port.store(r.port);
      p->listening.store(true);
      p->accept();
    }
    if (done) done(r);
  });
}

void Server::close_listener() {
  Impl* p = impl_.get();
  net::post(p->ioc, [p] { p->close_listener(); });
}

bool Server::listening() const { return impl_->listening.load(); }
int Server::port() const { return impl_->port.load(); }

void Server::post(std::function<void()> fn) { net::post(impl_->ioc, std::move(fn)); }

void Server::post_after(std::chrono::milliseconds delay, std::function<void()> fn) {
  Impl* p = impl_.get();
  net::post(p->ioc, [p, delay, fn = std::move(fn)]() mutable {
    if (p->shutting) return;
    auto t = std::make_shared<net::steady_timer>(p->ioc, delay);
    std::erase_if(p->timers, [](const std::weak_ptr<net::steady_timer>& w) { return w.expired(); });
    p->timers.push_back(t);
    t->async_wait([t, fn = std::move(fn)](beast::error_code ec) {
      if (!ec) fn();
    });
  });
}

}  // namespace ws
