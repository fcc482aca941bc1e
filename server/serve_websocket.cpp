// A WebSocket session: reads on the loop into an inbox, writes from a queue on the loop.
#include "server/serve_internal.h"

#include <exception>
#include <utility>

#include "base/print.h"

namespace server {

namespace {

constexpr std::size_t WS_MESSAGE_LIMIT = 16 * 1024 * 1024;

}  // namespace

Server::Impl::WsSession::WsSession(Impl& srv, std::size_t loop, Slot slot, beast::tcp_stream&& stream, Request req)
    : loop(loop), srv_(srv), slot_(std::move(slot)), ws_(std::move(stream)), req_(std::move(req)) {}

void Server::Impl::WsSession::accept(bhttp::request<bhttp::string_body> handshake, WsHandler handler) {
  ws_.read_message_max(WS_MESSAGE_LIMIT);
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  auto self = shared_from_this();
  ws_.async_accept(handshake, [self, handler = std::move(handler)](beast::error_code ec) {
    if (ec) {
      std::lock_guard<std::mutex> g(self->srv_.mu);
      self->srv_.sessions.erase(self.get());
      return self->mark_closed();
    }
    self->open_.store(true);
    self->read_next();
    {
      std::lock_guard<std::mutex> g(self->srv_.mu);
      ++self->srv_.ws_handlers;
    }
    std::thread([self, handler]() mutable {
      try {
        handler(self);
      } catch (const std::exception& e) {
        print::tagged("server", "websocket handler failed: " + print::redact(print::describe(e)), 300);
      }
      Impl& srv = self->srv_;
      self->close(1000, "");
      {
        std::lock_guard<std::mutex> g(srv.mu);
        // The map's weak reference would keep the session's memory: a finished one leaves now.
        srv.sessions.erase(self.get());
      }
      // Let go of the session before counting out: once the count is zero the server may
      // destroy its loops, and a stream destroyed after its loop reads freed memory.
      self.reset();
      std::lock_guard<std::mutex> g(srv.mu);
      --srv.ws_handlers;
      srv.ws_done.notify_all();
    }).detach();
  });
}

WebSocket::Message Server::Impl::WsSession::receive(std::chrono::milliseconds timeout) {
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

void Server::Impl::WsSession::close(int code, std::string reason) {
  if (close_asked_.exchange(true)) return;
  auto self = shared_from_this();
  net::post(ws_.get_executor(), [self, code, reason = std::move(reason)] {
    self->close_reason_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
    // Frames sent before the close go first, even when their drain has not run yet.
    self->drain();
    self->closing_ = true;
    if (!self->outbox_.writing()) self->do_close();
  });
}

// From the loop at shutdown: drop the connection at once.
void Server::Impl::WsSession::abort() {
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().close(ec);
  mark_closed();
}

bool Server::Impl::WsSession::queue(bool binary, std::string data) {
  if (!is_open()) return false;
  if (outbox_.stage(binary, std::move(data))) net::post(ws_.get_executor(), [self = shared_from_this()] { self->drain(); });
  return true;
}

void Server::Impl::WsSession::drain() {
  if (closing_ || !open_.load()) return;
  auto self = shared_from_this();
  outbox_.drain(ws_, [self](beast::error_code ec) {
    if (ec) return self->mark_closed();
    if (self->closing_) self->do_close();
  });
}

void Server::Impl::WsSession::do_close() {
  if (close_started_) return;
  close_started_ = true;
  if (!open_.load()) return;
  auto self = shared_from_this();
  ws_.async_close(close_reason_, [self](beast::error_code) {});
}

void Server::Impl::WsSession::read_next() {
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

void Server::Impl::WsSession::mark_closed() {
  open_.store(false);
  {
    std::lock_guard<std::mutex> g(mu_);
    closed_ = true;
  }
  cv_.notify_all();
}
}  // namespace server
