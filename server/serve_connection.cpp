// One HTTP connection, request after request.
#include "server/serve_internal.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "base/print.h"
#include "base/text.h"

namespace server {

namespace {

constexpr std::size_t HEADER_LIMIT = 16 * 1024;
// Longer than any address the page builds; a longer request line is refused with 414.
constexpr std::size_t TARGET_LIMIT = 8 * 1024;
// A body the loop may parse itself: well under a millisecond even in a debug build.
constexpr std::size_t LOOP_BODY_LIMIT = 16 * 1024;

// The parser refused what the peer sent (as against the peer going away or falling silent).
bool malformed(const beast::error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

}  // namespace

Server::Impl::Conn::Conn(Impl& srv, std::size_t loop, Slot slot, Socket socket)
    : loop(loop), srv_(srv), slot_(std::move(slot)), socket_(std::move(socket)), timer_(socket_.get_executor()) {}

void Server::Impl::Conn::start() {
  // Synchronous sends (a worker's first try at an answer) must never block.
  beast::error_code ec;
  socket_.non_blocking(true, ec);
  read_header();
}

// On the loop.
void Server::Impl::Conn::abort() {
  {
    std::lock_guard<std::mutex> g(socket_mu_);
    beast::error_code ec;
    socket_.close(ec);
  }
  deadline_ = Clock::time_point::max();
  timer_.cancel();
}

// The idle and write time-outs share one timer that is only re-armed when it fires (or must
// fire sooner): a request then costs a clock read instead of a timer wait and its cancel.
void Server::Impl::Conn::expire_after(Clock::duration d) {
  deadline_ = Clock::now() + d;
  if (!timer_armed_ || timer_.expiry() > deadline_) arm_timer();
}

void Server::Impl::Conn::arm_timer() {
  timer_armed_ = true;
  timer_.expires_at(deadline_);
  timer_.async_wait([w = weak_from_this(), gen = ++timer_gen_](beast::error_code ec) {
    auto self = w.lock();
    if (!self || gen != self->timer_gen_) return;
    self->timer_armed_ = false;
    if (ec || self->deadline_ == Clock::time_point::max()) return;
    if (Clock::now() >= self->deadline_) return self->abort();
    self->arm_timer();
  });
}

void Server::Impl::Conn::read_header() {
  parser_.emplace();
  parser_->header_limit(HEADER_LIMIT);
  // The route's own limit is set once the header is read; the parser would otherwise refuse
  // a large Content-Length before the header could be answered.
  parser_->body_limit((std::numeric_limits<std::uint64_t>::max)());
  expire_after(srv_.opts.idle_timeout);
  bhttp::async_read_header(socket_, buffer_, *parser_,
                           beast::bind_front_handler(&Conn::on_header, shared_from_this()));
}

void Server::Impl::Conn::on_header(beast::error_code ec, std::size_t) {
  if (ec) return refuse_header(ec);
  auto& h = parser_->get();
  if (h.target().size() > TARGET_LIMIT) return refuse_header(ec);
  clear_request();
  req_.method.assign(h.method_string());
  req_.target.assign(h.target());
  for (const auto& f : h) {
    req_.headers.emplace_back(text::ascii_lower(f.name_string()), std::string(f.value()));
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
  if (text::ascii_iequals(expect, "100-continue")) {
    auto cont = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, 11);
    auto self = shared_from_this();
    return bhttp::async_write(socket_, *cont, [self, cont](beast::error_code ec, std::size_t) {
      if (ec) return self->abort();
      self->read_body();
    });
  }
  // A small body usually came in with the header: parse it from the buffer at once instead
  // of a round through the loop.
  if (parse_buffered(ec)) return on_body(ec, 0);
  read_body();
}

// In place, so a keep-alive connection reuses the last request's storage.
void Server::Impl::Conn::clear_request() {
  req_.method.clear();
  req_.target.clear();
  req_.path.clear();
  req_.query_string.clear();
  req_.headers.clear();
  req_.body.clear();
  req_.params.clear();
  req_.model = nullptr;
  req_.args = nullptr;
  route_ = nullptr;
}

// Feeds the parser what the buffer holds; true when the message is complete or refused.
bool Server::Impl::Conn::parse_buffered(beast::error_code& ec) {
  while (buffer_.size() > 0 && !parser_->is_done()) {
    std::size_t n = parser_->put(buffer_.data(), ec);
    buffer_.consume(n);
    if (ec == bhttp::error::need_more) {
      ec = {};
      return false;
    }
    if (ec) return true;
    if (n == 0) return false;
  }
  return parser_->is_done();
}

void Server::Impl::Conn::read_body() {
  bhttp::async_read(socket_, buffer_, *parser_, beast::bind_front_handler(&Conn::on_body, shared_from_this()));
}

void Server::Impl::Conn::on_body(beast::error_code ec, std::size_t) {
  if (ec == bhttp::error::body_limit) return too_large();
  // A body the parser cannot read (a bad chunk, say) is told so, as a bad header is.
  if (ec && malformed(ec)) return refuse_header(ec);
  if (ec) return abort();
  req_.body = std::move(parser_->get().body());
  dispatch();
}

// A request that could not be read: 431 for a header block over the limit, 414 for a request
// line over its own, 400 for anything malformed (the body's chunks too); each with Connection:
// close. A peer that went away or fell silent gets no answer.
void Server::Impl::Conn::refuse_header(const beast::error_code& ec) {
  if (ec && !malformed(ec)) return abort();
  // The parser takes the request line first, so a header block over the limit with no target
  // read yet is a request line over it.
  const bool line_read = !parser_->get().target().empty();
  int status = 400;
  const char* detail = "Bad Request";
  if (!ec || (ec == bhttp::error::header_limit && !line_read)) {
    status = 414;
    detail = "URI Too Long";
  } else if (ec == bhttp::error::header_limit) {
    status = 431;
    detail = "Request Header Fields Too Large";
  }
  req_ = Request{};
  route_ = nullptr;
  head_ = false;
  buffer_.consume(buffer_.size());
  send(Response::json({{"detail", detail}}, status), true);
}

void Server::Impl::Conn::too_large() { send(Response::json({{"detail", "Request Entity Too Large"}}, 413), true); }

// What may run on the loop does (the checks of a small body, a quick answer, a loop
// handler); the rest goes to the pool. A large body is read on the pool whatever the route.
void Server::Impl::Conn::dispatch() {
  expire_never();
  const bool small = req_.body.size() <= LOOP_BODY_LIMIT;
  if (small)
    if (auto answer = srv_.app.run_on_loop(*route_, req_)) return send(std::move(*answer), false);
  auto self = shared_from_this();
  srv_.pool->post([self, small] {
    const App& app = self->srv_.app;
    Response r = small ? app.run_handler(*self->route_, self->req_) : app.run(*self->route_, self->req_);
    self->send_and_return(self->prepare_or_500(std::move(r), false));
  });
}

// On the loop: a first send at once, as a worker does; the rest, if any, goes the async way.
void Server::Impl::Conn::send(Response r, bool close_after) {
  const bool keep = prepare_or_500(std::move(r), close_after);
  write_rest(keep, send_now());
}

// On a worker, for the answer of a pool handler: the send (on loopback also the peer's
// receive) is then not the loop's. The loop writes the rest, if any, and reads on.
void Server::Impl::Conn::send_and_return(bool keep) {
  std::size_t sent = send_now();
  net::post(socket_.get_executor(), [self = shared_from_this(), keep, sent] { self->write_rest(keep, sent); });
}

// The answer's bytes into out_head_ and out_body_; whether the connection stays open. These
// are the bytes Beast's serializer writes (the header in field order, then the body but for
// HEAD), kept as two buffers instead of going through the serializer's buffer views.
bool Server::Impl::Conn::prepare(Response r, bool close_after) {
  bhttp::response<bhttp::string_body> res;
  res.version(11);
  res.result(static_cast<unsigned>(r.status));
  if (!r.content_type.empty()) res.set(bhttp::field::content_type, r.content_type);
  for (auto& [k, v] : r.headers) res.insert(k, v);
  res.body() = std::move(r.body);
  res.keep_alive(keep_alive_ && !close_after && !srv_.exiting.load());
  res.prepare_payload();
  out_head_.clear();
  out_head_ += "HTTP/1.1 ";
  unsigned code = res.result_int();
  out_head_ += static_cast<char>('0' + code / 100 % 10);
  out_head_ += static_cast<char>('0' + code / 10 % 10);
  out_head_ += static_cast<char>('0' + code % 10);
  out_head_ += ' ';
  auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(code));
  out_head_.append(reason.data(), reason.size());
  out_head_ += "\r\n";
  for (const auto& f : res) {
    out_head_.append(f.name_string().data(), f.name_string().size());
    out_head_ += ": ";
    out_head_.append(f.value().data(), f.value().size());
    out_head_ += "\r\n";
  }
  out_head_ += "\r\n";
  out_body_ = head_ ? std::string() : std::move(res.body());
  return res.keep_alive();
}

// An answer HTTP does not allow (a body on a 204, say) becomes a 500 instead of an exception
// that would end the loop or the worker.
bool Server::Impl::Conn::prepare_or_500(Response r, bool close_after) {
  try {
    srv_.app.finish(r);
    return prepare(std::move(r), close_after);
  } catch (const std::exception& e) {
    std::string route = route_ ? (route_->options.name.empty() ? route_->path : route_->options.name) : req_.path;
    print::tagged("server", route + " answer refused: " + print::redact(print::describe(e)), 300);
    Response failed = Response::text("Internal Server Error", 500);
    srv_.app.finish(failed);
    return prepare(std::move(failed), close_after);
  }
}

std::array<net::const_buffer, 2> Server::Impl::Conn::unsent(std::size_t sent) const {
  std::size_t h = std::min(sent, out_head_.size());
  return {net::buffer(out_head_) + h, net::buffer(out_body_) + (sent - h)};
}

// One non-blocking send: from a worker while the loop leaves the connection alone, or from
// the loop itself.
std::size_t Server::Impl::Conn::send_now() {
  std::lock_guard<std::mutex> g(socket_mu_);
  if (!socket_.is_open()) return 0;
  beast::error_code ec;
  std::size_t n = socket_.send(unsent(0), 0, ec);
  return ec ? 0 : n;
}

// On the loop: writes what is left of the answer, then reads the next request or closes.
// The idle time counts from the last progress, so a large answer to a slow reader is not cut
// off while its bytes still move.
void Server::Impl::Conn::write_rest(bool keep, std::size_t sent) {
  expire_after(srv_.opts.idle_timeout);
  if (sent == out_head_.size() + out_body_.size()) return written(keep);
  socket_.async_write_some(unsent(sent), [self = shared_from_this(), keep, sent](beast::error_code ec, std::size_t n) {
    if (ec) return self->abort();
    self->write_rest(keep, sent + n);
  });
}

void Server::Impl::Conn::written(bool keep) {
  if (!keep) {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    return linger();
  }
  read_header();
}

// After the last answer: read and drop what the client still sends (an unread body) for a
// short while, so that closing does not reset the connection before the answer is read.
void Server::Impl::Conn::linger() {
  if (!scratch_) {
    scratch_ = std::make_unique<std::array<char, 16384>>();
    expire_after(std::chrono::seconds(2));
  }
  auto self = shared_from_this();
  socket_.async_read_some(net::buffer(*scratch_), [self](beast::error_code ec, std::size_t) {
    if (ec) return self->abort();
    self->linger();
  });
}

void Server::Impl::Conn::upgrade() {
  const App::Route* route = srv_.app.find_websocket(req_.path);
  if (!route) return send(Response::json({{"detail", "Not Found"}}, 404), true);
  if (auto refused = srv_.app.admit_websocket(req_)) return send(std::move(*refused), true);
  expire_never();
  timer_.cancel();
  beast::error_code ec;
  socket_.non_blocking(false, ec);
  auto ws = std::make_shared<WsSession>(srv_, loop, std::move(*slot_), beast::tcp_stream(tcp::socket(std::move(socket_))),
                                        std::move(req_));
  slot_.reset();
  {
    std::lock_guard<std::mutex> g(srv_.mu);
    srv_.sessions[ws.get()] = ws;
  }
  ws->accept(parser_->release(), route->ws_handler);
}
}  // namespace server
