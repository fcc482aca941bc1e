// The one place where HTTP and WebSocket meet the sockets (Boost.Beast on Boost.Asio).
#include "server/serve.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/print.h"
#include "base/text.h"
#include "base/ws_write_queue.h"
#include "platform/scheduling.h"

namespace server {
namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::size_t HEADER_LIMIT = 16 * 1024;
// Longer than any address the page builds; a longer request line is refused with 414.
constexpr std::size_t TARGET_LIMIT = 8 * 1024;
constexpr std::size_t WS_MESSAGE_LIMIT = 16 * 1024 * 1024;
// A body the loop may parse itself: well under a millisecond even in a debug build.
constexpr std::size_t LOOP_BODY_LIMIT = 16 * 1024;

// The worker pool for the pool handlers. Threads start when work finds none free, up to a
// maximum, and one that has had nothing to do for a while ends, so an idle program keeps few.
// A task goes to a sleeping worker with one wake-up; nothing spins, so on a busy machine the
// cores go to threads with work to do.
class Workers {
 public:
  explicit Workers(unsigned max_threads) : max_(max_threads ? max_threads : 1) {}
  ~Workers() { join(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void post(std::function<void()> task) {
    std::vector<std::thread> ended;
    bool wake = false;
    {
      std::lock_guard<std::mutex> g(mu_);
      if (closing_) return;
      queue_.push_back(std::move(task));
      if (sleeping_ > waking_) {
        ++waking_;
        wake = true;
      } else if (queue_.size() > waking_ + starting_ && live_ < max_) {
        // Only for a task that no worker on its way will take.
        ++live_;
        ++starting_;
        threads_.emplace_back([this] { work(); });
      }
      ended.swap(ended_);
    }
    if (wake) cv_.notify_one();
    for (auto& t : ended) t.join();
  }

  // Runs what is queued, then ends the workers (safe to call twice, and from a worker).
  void join() {
    std::unique_lock<std::mutex> g(mu_);
    closing_ = true;
    cv_.notify_all();
    const unsigned self = current_ == this ? 1 : 0;
    gone_.wait(g, [&] { return live_ == self; });
    std::vector<std::thread> all;
    all.swap(ended_);
    for (auto& t : threads_) all.push_back(std::move(t));
    threads_.clear();
    g.unlock();
    for (auto& t : all) {
      if (t.get_id() == std::this_thread::get_id()) t.detach();
      else if (t.joinable()) t.join();
    }
  }

 private:
  // How long a worker with nothing to do stays for the next task.
  static constexpr std::chrono::seconds IDLE_END{30};

  void work() {
    current_ = this;
    std::unique_lock<std::mutex> g(mu_);
    --starting_;
    for (;;) {
      if (!queue_.empty()) {
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        g.unlock();
        task();
        task = nullptr;
        g.lock();
        continue;
      }
      if (closing_) break;
      ++sleeping_;
      bool woken = cv_.wait_for(g, IDLE_END, [this] { return waking_ > 0 || closing_; });
      --sleeping_;
      if (waking_ > 0) --waking_;
      if (!woken && queue_.empty()) break;
    }
    --live_;
    // The thread's own handle goes to those that the next post() (or join()) joins.
    for (auto it = threads_.begin(); it != threads_.end(); ++it)
      if (it->get_id() == std::this_thread::get_id()) {
        ended_.push_back(std::move(*it));
        threads_.erase(it);
        break;
      }
    gone_.notify_all();
  }

  static thread_local Workers* current_;
  const unsigned max_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable gone_;
  std::deque<std::function<void()>> queue_;
  unsigned live_ = 0;
  unsigned sleeping_ = 0;
  unsigned waking_ = 0;    // woken, not yet running
  unsigned starting_ = 0;  // started, not yet running
  bool closing_ = false;
  std::list<std::thread> threads_;
  std::vector<std::thread> ended_;
};

thread_local Workers* Workers::current_ = nullptr;

// Two loop threads when the machine has the cores: one is the limit for many small requests
// on a busy machine, and a third measured no better.
unsigned loop_count(unsigned asked) {
  if (asked) return asked;
  return std::thread::hardware_concurrency() >= 4 ? 2 : 1;
}

// Runs a loop until it is stopped. After its last event a loop keeps polling for a moment
// before it sleeps: the next request of a busy client usually comes within that moment, and a
// sleeping thread takes far longer to wake (on a virtual machine, many times longer) than such
// a request takes to answer. The moment is short and ends with the traffic, so an idle loop
// uses nothing; and a loop the scheduler had to take off its core (someone else wanted it)
// sleeps at once for a while, so it never holds a core against the user's own programs.
void run_loop(net::io_context& ioc, std::chrono::microseconds poll_for) {
  using clock = std::chrono::steady_clock;
  constexpr auto GIVE_WAY = std::chrono::milliseconds(200);
  clock::time_point polite_until{};
  while (ioc.run_one()) {
    if (poll_for.count() <= 0) continue;
    clock::time_point now = clock::now();
    if (now < polite_until) continue;
    const long preempted = platform::this_thread_preemptions();
    clock::time_point last = now;
    while (now - last < poll_for) {
      if (ioc.poll()) last = clock::now();
      if (ioc.stopped()) return;
      now = clock::now();
    }
    if (platform::this_thread_preemptions() != preempted) polite_until = now + GIVE_WAY;
  }
}

}  // namespace

struct Server::Impl {
  class Conn;
  class WsSession;
  // Each loop is one thread owning its connections, so they need no strands; the concrete
  // executor spares the type-erased one on every operation.
  using Executor = net::io_context::executor_type;
  using Socket = net::basic_stream_socket<tcp, Executor>;
  using Timer = net::basic_waitable_timer<std::chrono::steady_clock, net::wait_traits<std::chrono::steady_clock>, Executor>;
  using Acceptor = net::basic_socket_acceptor<tcp, Executor>;

  struct Loop {
    net::io_context ioc{1};
    // Makes the loop's own descriptors now: later, a first connection would add them, or fail
    // to when the process is out of descriptors.
    Timer ready{ioc.get_executor()};
    std::thread thread;
  };

  const App& app;
  ServeOptions opts;
  std::vector<std::unique_ptr<Loop>> loops;  // loop 0 also accepts
  std::optional<Workers> pool;
  std::optional<Acceptor> acceptor;
  // loop 0 only: the next loop to get a connection, the wait after running out of
  // descriptors, and whether it was logged
  std::size_t next_loop = 0;
  static constexpr std::chrono::milliseconds ACCEPT_RETRY{100};
  std::optional<Timer> accept_retry;
  bool accept_starved = false;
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
  // On loop `i`: drops that loop's connections and sessions (and, on loop 0, stops accepting).
  void close_loop(std::size_t i);
};

// ---- a WebSocket session: reads on the loop into an inbox, writes from a queue on the loop
class Server::Impl::WsSession : public WebSocket, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(Impl& srv, std::size_t loop, beast::tcp_stream&& stream, Request req)
      : loop(loop), srv_(srv), ws_(std::move(stream)), req_(std::move(req)) {}

  const std::size_t loop;  // the loop that owns the socket

  void accept(bhttp::request<bhttp::string_body> handshake, WsHandler handler) {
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
      if (!self->outbox_.writing()) self->do_close();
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
      self->outbox_.push(self->ws_, binary, std::move(data), [self](beast::error_code ec) {
        if (ec) return self->mark_closed();
        if (self->closing_) self->do_close();
      });
    });
    return true;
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
  ws::WriteQueue outbox_;
  bool closing_ = false;
  bool close_started_ = false;
  websocket::close_reason close_reason_;
};

// ---- one HTTP connection, request after request
class Server::Impl::Conn : public std::enable_shared_from_this<Conn> {
 public:
  Conn(Impl& srv, std::size_t loop, Socket socket)
      : loop(loop), srv_(srv), socket_(std::move(socket)), timer_(socket_.get_executor()) {}

  const std::size_t loop;  // the loop that owns the socket

  void start() {
    // Synchronous sends (a worker's first try at an answer) must never block.
    beast::error_code ec;
    socket_.non_blocking(true, ec);
    read_header();
  }

  // On the loop.
  void abort() {
    {
      std::lock_guard<std::mutex> g(socket_mu_);
      beast::error_code ec;
      socket_.close(ec);
    }
    deadline_ = Clock::time_point::max();
    timer_.cancel();
  }

 private:
  using Clock = std::chrono::steady_clock;

  // The idle and write time-outs share one timer that is only re-armed when it fires (or must
  // fire sooner): a request then costs a clock read instead of a timer wait and its cancel.
  void expire_after(Clock::duration d) {
    deadline_ = Clock::now() + d;
    if (!timer_armed_ || timer_.expiry() > deadline_) arm_timer();
  }
  void expire_never() { deadline_ = Clock::time_point::max(); }

  void arm_timer() {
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

  void read_header() {
    parser_.emplace();
    parser_->header_limit(HEADER_LIMIT);
    // The route's own limit is set once the header is read; the parser would otherwise refuse
    // a large Content-Length before the header could be answered.
    parser_->body_limit((std::numeric_limits<std::uint64_t>::max)());
    expire_after(srv_.opts.idle_timeout);
    bhttp::async_read_header(socket_, buffer_, *parser_,
                             beast::bind_front_handler(&Conn::on_header, shared_from_this()));
  }

  void on_header(beast::error_code ec, std::size_t) {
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
  void clear_request() {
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
  bool parse_buffered(beast::error_code& ec) {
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

  void read_body() {
    bhttp::async_read(socket_, buffer_, *parser_, beast::bind_front_handler(&Conn::on_body, shared_from_this()));
  }

  void on_body(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::body_limit) return too_large();
    if (ec) return abort();
    req_.body = std::move(parser_->get().body());
    dispatch();
  }

  // A request whose header could not be read: 431 for a header block over the limit, 414 for a
  // request line over its own, 400 for anything malformed; each with Connection: close. A peer
  // that went away or fell silent gets no answer.
  void refuse_header(const beast::error_code& ec) {
    if (ec && ec.category() != bhttp::make_error_code(bhttp::error::bad_method).category()) return abort();
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) return abort();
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

  void too_large() { send(Response::json({{"detail", "Request Entity Too Large"}}, 413), true); }

  // What may run on the loop does (the checks of a small body, a quick answer, a loop
  // handler); the rest goes to the pool. A large body is read on the pool whatever the route.
  void dispatch() {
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
  void send(Response r, bool close_after) {
    const bool keep = prepare_or_500(std::move(r), close_after);
    write_rest(keep, send_now());
  }

  // On a worker, for the answer of a pool handler: the send (on loopback also the peer's
  // receive) is then not the loop's. The loop writes the rest, if any, and reads on.
  void send_and_return(bool keep) {
    std::size_t sent = send_now();
    net::post(socket_.get_executor(), [self = shared_from_this(), keep, sent] { self->write_rest(keep, sent); });
  }

  // The answer's bytes into out_head_ and out_body_; whether the connection stays open. These
  // are the bytes Beast's serializer writes (the header in field order, then the body but for
  // HEAD), kept as two buffers instead of going through the serializer's buffer views.
  bool prepare(Response r, bool close_after) {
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
  bool prepare_or_500(Response r, bool close_after) {
    try {
      return prepare(std::move(r), close_after);
    } catch (const std::exception& e) {
      std::string route = route_ ? (route_->options.name.empty() ? route_->path : route_->options.name) : req_.path;
      print::tagged("server", route + " answer refused: " + print::redact(print::describe(e)), 300);
      return prepare(Response::text("Internal Server Error", 500), close_after);
    }
  }

  std::array<net::const_buffer, 2> unsent(std::size_t sent) const {
    std::size_t h = std::min(sent, out_head_.size());
    return {net::buffer(out_head_) + h, net::buffer(out_body_) + (sent - h)};
  }

  // One non-blocking send: from a worker while the loop leaves the connection alone, or from
  // the loop itself.
  std::size_t send_now() {
    std::lock_guard<std::mutex> g(socket_mu_);
    if (!socket_.is_open()) return 0;
    beast::error_code ec;
    std::size_t n = socket_.send(unsent(0), 0, ec);
    return ec ? 0 : n;
  }

  // On the loop: writes what is left of the answer, then reads the next request or closes.
  // The idle time counts from the last progress, so a large answer to a slow reader is not cut
  // off while its bytes still move.
  void write_rest(bool keep, std::size_t sent) {
    expire_after(srv_.opts.idle_timeout);
    if (sent == out_head_.size() + out_body_.size()) return written(keep);
    socket_.async_write_some(unsent(sent), [self = shared_from_this(), keep, sent](beast::error_code ec, std::size_t n) {
      if (ec) return self->abort();
      self->write_rest(keep, sent + n);
    });
  }

  void written(bool keep) {
    if (!keep) {
      beast::error_code ignored;
      socket_.shutdown(tcp::socket::shutdown_send, ignored);
      return linger();
    }
    read_header();
  }

  // After the last answer: read and drop what the client still sends (an unread body) for a
  // short while, so that closing does not reset the connection before the answer is read.
  void linger() {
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

  void upgrade() {
    const App::Route* route = srv_.app.find_websocket(req_.path);
    if (!route) return send(Response::json({{"detail", "Not Found"}}, 404), true);
    if (auto refused = srv_.app.admit_websocket(req_)) return send(std::move(*refused), true);
    expire_never();
    timer_.cancel();
    beast::error_code ec;
    socket_.non_blocking(false, ec);
    auto ws = std::make_shared<WsSession>(srv_, loop, beast::tcp_stream(tcp::socket(std::move(socket_))), std::move(req_));
    {
      std::lock_guard<std::mutex> g(srv_.mu);
      srv_.sessions[ws.get()] = ws;
    }
    ws->accept(parser_->release(), route->ws_handler);
  }

  Impl& srv_;
  Socket socket_;
  std::mutex socket_mu_;  // a worker's send against the loop's abort
  Timer timer_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool timer_armed_ = false;
  unsigned timer_gen_ = 0;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Request req_;
  const App::Route* route_ = nullptr;
  bool keep_alive_ = true;
  bool head_ = false;
  std::string out_head_;
  std::string out_body_;
  std::unique_ptr<std::array<char, 16384>> scratch_;
};

namespace {

// Errors that mean the process or the machine is out of descriptors or buffers: accepting again
// at once would fail the same way, so the loop waits for idle connections to go.
bool out_of_resources(const beast::error_code& ec) {
  return ec == net::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
         ec == net::error::no_buffer_space || ec == net::error::no_memory;
}

}  // namespace

void Server::Impl::accept() {
  const std::size_t i = next_loop;
  next_loop = (next_loop + 1) % loops.size();
  acceptor->async_accept(loops[i]->ioc, [this, i](beast::error_code ec, Socket socket) {
    if (!acceptor->is_open() || exiting.load()) return;
    if (ec && out_of_resources(ec)) {
      if (!accept_starved) print::tagged("server", "accept paused: " + ec.message() + "; retrying every 100 ms", 300);
      accept_starved = true;
      accept_retry->expires_after(ACCEPT_RETRY);
      accept_retry->async_wait([this](beast::error_code e) {
        if (!e && acceptor->is_open() && !exiting.load()) accept();
      });
      return;
    }
    if (!ec) {
      accept_starved = false;
      socket.set_option(tcp::no_delay(true), ec);
      auto c = std::make_shared<Conn>(*this, i, std::move(socket));
      {
        std::lock_guard<std::mutex> g(mu);
        for (auto it = conns.begin(); it != conns.end();)
          it = it->second.expired() ? conns.erase(it) : std::next(it);
        conns[c.get()] = c;
      }
      // The connection starts on the loop that owns it.
      if (i == 0) c->start();
      else net::post(loops[i]->ioc, [c] { c->start(); });
    }
    accept();
  });
}

void Server::Impl::close_loop(std::size_t i) {
  beast::error_code ec;
  if (i == 0) {
    acceptor->close(ec);
    accept_retry->cancel();
  }
  std::vector<std::shared_ptr<Conn>> cs;
  std::vector<std::shared_ptr<WsSession>> ws;
  {
    std::lock_guard<std::mutex> g(mu);
    for (auto it = conns.begin(); it != conns.end();) {
      auto c = it->second.lock();
      if (c && c->loop != i) {
        ++it;
        continue;
      }
      if (c) cs.push_back(c);
      it = conns.erase(it);
    }
    for (auto it = sessions.begin(); it != sessions.end();) {
      auto s = it->second.lock();
      if (s && s->loop != i) {
        ++it;
        continue;
      }
      if (s) ws.push_back(s);
      it = sessions.erase(it);
    }
  }
  for (auto& c : cs) c->abort();
  for (auto& s : ws) s->abort();
}

Server::Server(const App& app) : impl_(std::make_unique<Impl>(app)) {}

std::size_t Server::websocket_sessions() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->sessions.size();
}

Server::~Server() { stop(); }

void Server::start(const ServeOptions& options) {
  Impl& s = *impl_;
  if (!s.loops.empty() || s.started.load()) throw std::logic_error("server already started");
  s.opts = options;
  const unsigned n = loop_count(options.loop_threads);
  for (unsigned i = 0; i < n; ++i) s.loops.push_back(std::make_unique<Impl::Loop>());
  net::io_context& first = s.loops.front()->ioc;
  s.acceptor.emplace(first.get_executor());
  s.accept_retry.emplace(first.get_executor());
  tcp::endpoint ep(net::ip::make_address(options.host), options.port);
  s.acceptor->open(ep.protocol());
  // A port left in TIME_WAIT by the previous copy's connections binds again; never reuse_port.
  s.acceptor->set_option(net::socket_base::reuse_address(true));
  s.acceptor->bind(ep);
  s.acceptor->listen(net::socket_base::max_listen_connections);
  s.port.store(s.acceptor->local_endpoint().port());
  s.pool.emplace(options.pool_threads);
  s.accept();
  std::vector<std::future<void>> serving;
  for (auto& loop : s.loops) {
    auto ready = std::make_shared<std::promise<void>>();
    serving.push_back(ready->get_future());
    net::post(loop->ioc, [ready] { ready->set_value(); });
    loop->thread = std::thread([&s, &ioc = loop->ioc] {
      auto guard = net::make_work_guard(ioc);
      try {
        run_loop(ioc, s.opts.loop_poll);
      } catch (const std::exception& e) {
        print::tagged("server", "event loop failed: " + print::describe(e), 300);
      }
      s.started.store(false);
    });
  }
  for (auto& f : serving) f.wait();
  s.started.store(true);
}

bool Server::started() const { return impl_->started.load(); }
unsigned short Server::port() const { return impl_->port.load(); }
bool Server::exit_requested() const { return impl_->exiting.load(); }

void Server::request_exit() {
  Impl& s = *impl_;
  if (s.exiting.exchange(true)) return;
  for (std::size_t i = 0; i < s.loops.size(); ++i) {
    net::io_context& ioc = s.loops[i]->ioc;
    net::post(ioc, [&s, &ioc, i] {
      s.close_loop(i);
      ioc.stop();
    });
  }
}

void Server::wait() {
  Impl& s = *impl_;
  for (auto& loop : s.loops)
    if (loop->thread.joinable() && std::this_thread::get_id() != loop->thread.get_id()) loop->thread.join();
  if (s.pool) s.pool->join();
  std::unique_lock<std::mutex> g(s.mu);
  s.ws_done.wait_for(g, std::chrono::seconds(5), [&s] { return s.ws_handlers == 0; });
}

}  // namespace server
