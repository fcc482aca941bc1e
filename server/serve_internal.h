#pragma once
// What the server's files share: its state, and the two kinds of connection a loop owns (an HTTP
// connection, a WebSocket session). Include it only in server/serve*.cpp: Beast stays there.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/ws_write_queue.h"
#include "server/serve.h"
#include "server/serve_workers.h"

namespace server {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct Server::Impl {
  class Conn;
  class WsSession;
  // Each loop is one thread owning its connections, so they need no strands; the concrete
  // executor spares the type-erased one on every operation.
  using Executor = net::io_context::executor_type;
  using Socket = net::basic_stream_socket<tcp, Executor>;
  using Timer = net::basic_waitable_timer<std::chrono::steady_clock, net::wait_traits<std::chrono::steady_clock>, Executor>;
  using Acceptor = net::basic_socket_acceptor<tcp, Executor>;

  // A connection's place among the open ones, given back when what holds its socket goes. The
  // count is shared: a WebSocket handler may keep its session past the server's end.
  class Slot {
   public:
    explicit Slot(std::shared_ptr<std::atomic<std::size_t>> count) : count_(std::move(count)) { count_->fetch_add(1); }
    Slot(Slot&&) noexcept = default;
    Slot& operator=(Slot&&) = delete;
    ~Slot() {
      if (count_) count_->fetch_sub(1);
    }

   private:
    std::shared_ptr<std::atomic<std::size_t>> count_;
  };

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
  std::shared_ptr<std::atomic<std::size_t>> open = std::make_shared<std::atomic<std::size_t>>(0);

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
  WsSession(Impl& srv, std::size_t loop, Slot slot, beast::tcp_stream&& stream, Request req);

  const std::size_t loop;  // the loop that owns the socket

  void accept(bhttp::request<bhttp::string_body> handshake, WsHandler handler);
  const Request& request() const override { return req_; }

  Message receive(std::chrono::milliseconds timeout) override;
  bool send_text(std::string data) override { return queue(false, std::move(data)); }
  bool send_binary(std::string data) override { return queue(true, std::move(data)); }

  void close(int code, std::string reason) override;
  bool is_open() const override { return open_.load() && !close_asked_.load(); }

  void abort();

 private:
  bool queue(bool binary, std::string data);
  void drain();
  void do_close();
  void read_next();
  void mark_closed();

  Impl& srv_;
  Slot slot_;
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
  Conn(Impl& srv, std::size_t loop, Slot slot, Socket socket);

  const std::size_t loop;  // the loop that owns the socket

  void start();
  void abort();

 private:
  using Clock = std::chrono::steady_clock;

  void expire_after(Clock::duration d);
  void expire_never() { deadline_ = Clock::time_point::max(); }

  void arm_timer();
  void read_header();
  void on_header(beast::error_code ec, std::size_t);
  void clear_request();
  bool parse_buffered(beast::error_code& ec);
  void read_body();
  void on_body(beast::error_code ec, std::size_t);
  void refuse_header(const beast::error_code& ec);
  void too_large();
  void dispatch();
  void send(Response r, bool close_after);
  void send_and_return(bool keep);
  bool prepare(Response r, bool close_after);
  bool prepare_or_500(Response r, bool close_after);
  std::array<net::const_buffer, 2> unsent(std::size_t sent) const;
  std::size_t send_now();
  void write_rest(bool keep, std::size_t sent);
  void written(bool keep);
  void linger();
  void upgrade();

  Impl& srv_;
  std::optional<Slot> slot_;  // passed on to the WebSocket session of an upgrade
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

}  // namespace server
