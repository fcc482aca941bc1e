// The blocking WebSocket client behind ws_client.h: Beast's asynchronous operations run on a
// private loop for as long as each wait may take, so every wait has a time-out.
#include "base/ws_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <variant>

#include "base/http.h"
#include "base/text.h"

namespace ws {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Whole seconds show as seconds, everything else as milliseconds: 2000 gives "2 s", 1500 gives
// "1500 ms".
std::string seconds_text(std::chrono::milliseconds d) {
  auto ms = d.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// TLS failures come in two categories: OpenSSL's own errors, and those of Asio's TLS stream, such
// as a stream cut short.
bool tls_category(const beast::error_code& ec) {
  return ec.category() == net::error::get_ssl_category() || ec.category() == net::ssl::error::get_stream_category();
}

}  // namespace

// Header names compare without regard to case. The first match wins if a name occurs more than
// once.
std::optional<std::string> ClientError::header(std::string_view name) const {
  for (const auto& [k, v] : headers_)
    if (text::lower(k) == text::lower(name)) return v;
  return std::nullopt;
}

// The state behind a Client, in one of two modes. In direct mode the calling thread runs the loop
// inside run() for one operation at a time. In reader mode a thread of its own runs the loop, and
// other threads reach the stream only by posting to it. Handlers keep this object's address, so it
// lives on the heap and stays put when the Client is moved.
struct Client::Impl {
  net::io_context io;
  std::optional<ssl::context> ctx;
  // Starts out as a null pointer, which visit() would dereference unchecked, so connect() must
  // fill it before its first run().
  std::variant<std::unique_ptr<PlainWs>, std::unique_ptr<TlsWs>> ws;
  ClientOptions opts;
  Clock::time_point end_of_life = Clock::time_point::max();
  beast::flat_buffer buf;
  Closed closed;  // under qmu once the reader runs
  bool close_called = false;

  // ---- reader mode: the loop runs on `thread`; the fields below the loop's own unless noted
  bool reading = false;
  std::thread thread;
  // Keeps the loop alive after the read chain has ended, so that frames and closes posted later
  // are still handled.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  mutable std::mutex qmu;  // inbox, ended, closed
  std::condition_variable qcv;
  std::deque<Message> inbox;
  bool ended = false;
  struct Out {
    bool binary;
    std::string data;
    std::shared_ptr<std::promise<beast::error_code>> done;
  };
  // Touched only by handlers on the loop, hence without a lock. The front element is the frame
  // being written.
  std::deque<Out> outq;
  bool writing = false;
  // Stays set after the first failed write, and later frames are refused with the same error.
  beast::error_code write_failed;
  std::once_flag close_once;
  // close() and the destructor can both reach stop_reader(), but the connection is dropped and the
  // thread joined once.
  std::once_flag stop_once;

  // Not std::visit: behind its table of function pointers clang 14 emits the vtables of Asio's
  // cancellation handlers without their virtual functions, and nothing using this file links.
  template <class F>
  decltype(auto) visit(F&& f) {
    if (auto* plain = std::get_if<std::unique_ptr<PlainWs>>(&ws)) return f(**plain);
    return f(*std::get<std::unique_ptr<TlsWs>>(ws));
  }

  // Closes the bare socket without a WebSocket or TLS goodbye, which makes pending reads and
  // writes end with an error. An error from the close itself is ignored.
  void drop() {
    visit([](auto& s) {
      beast::error_code ec;
      beast::get_lowest_layer(s).socket().close(ec);
    });
  }

  // A wait of zero or less sets no limit of its own, but the connection's total lifetime still
  // caps it. With a wait of 5 s and 2 s of life left, the deadline is 2 s away.
  Clock::time_point deadline(std::chrono::milliseconds wait) const {
    auto now = Clock::now();
    auto d = wait.count() > 0 ? now + wait : Clock::time_point::max();
    return std::min(d, end_of_life);
  }

  // Starts an operation with `start(handler)` and runs the loop until it has finished or the
  // deadline has passed; then the socket is closed and the operation ends with an error.
  // Returns the operation's error code, or no value on time-out.
  template <class Start>
  std::optional<beast::error_code> run(Start&& start, Clock::time_point until) {
    bool done = false;
    beast::error_code result;
    start([&](beast::error_code ec, auto&&...) {
      done = true;
      result = ec;
    });
    // A loop that ran out of work counts as stopped and would return at once, so it is restarted
    // for each operation.
    io.restart();
    while (!done) {
      if (until == Clock::time_point::max()) {
        if (io.run_one() == 0) break;
      } else if (io.run_one_until(until) == 0 && !done) {
        if (Clock::now() >= until) break;
        if (io.stopped()) break;
      }
    }
    if (done) return result;
    drop();
    // The handler writes to done and result, which live in this frame. The loop must therefore run
    // dry before returning, or a late handler would write to a dead stack.
    io.restart();
    io.run();
    return std::nullopt;
  }

  // Reads one message and starts itself again from the handler, so a single read is outstanding at
  // a time. The chain stops at the first error, after recording why in closed and waking the
  // waiters.
  void read_next() {
    visit([this](auto& s) {
      s.async_read(buf, [this, &s](beast::error_code ec, std::size_t) {
        if (ec) {
          std::lock_guard<std::mutex> g(qmu);
          // A close by protocol leaves the peer's code and reason; another failure leaves code 0
          // and the error's text.
          if (ec == websocket::error::closed)
            closed = Closed{static_cast<int>(s.reason().code), std::string(s.reason().reason.c_str()), ""};
          else if (closed.code == 0 && closed.error.empty())
            closed = Closed{0, "", ec.message()};
          ended = true;
          qcv.notify_all();
          return;
        }
        Message msg;
        msg.type = s.got_text() ? Message::text : Message::binary;
        msg.data = beast::buffers_to_string(buf.data());
        // A read appends to the buffer, so without this the next message would begin with the
        // bytes of this one.
        buf.consume(buf.size());
        {
          std::lock_guard<std::mutex> g(qmu);
          inbox.push_back(std::move(msg));
        }
        qcv.notify_all();
        read_next();
      });
    });
  }

  // Writes the front frame and calls itself for the next once that has finished, because a
  // WebSocket stream allows just one write at a time.
  void write_next() {
    visit([this](auto& s) {
      Out& o = outq.front();
      s.binary(o.binary);
      // The buffer points into the queue element without copying it. That holds because a deque's
      // push_back leaves existing elements in place and the front is popped only in the handler.
      s.async_write(net::buffer(o.data), [this](beast::error_code ec, std::size_t) {
        outq.front().done->set_value(ec);
        outq.pop_front();
        if (ec) {
          write_failed = ec;
          // One failed write ends the whole queue: each waiting sender gets the error now instead
          // of sitting out its time-out.
          for (auto& rest : outq) rest.done->set_value(ec);
          outq.clear();
        }
        if (outq.empty()) writing = false;
        else write_next();
      });
    });
  }

  // Loop thread: queues one frame behind those already waiting.
  void queue_frame(bool binary, std::string data, std::shared_ptr<std::promise<beast::error_code>> done) {
    if (write_failed) return done->set_value(write_failed);
    outq.push_back(Out{binary, std::move(data), std::move(done)});
    // If a write is under way, its handler will pick up the new frame; starting a second one here
    // would overlap with it.
    if (!writing) {
      writing = true;
      write_next();
    }
  }

  // Reader mode's send: hands the frame to the loop and blocks until it is written, has failed or
  // the deadline passes.
  void send_queued(bool binary, const std::string& data) {
    {
      std::lock_guard<std::mutex> g(qmu);
      // After close() has stopped the loop, a posted frame would get no answer. If only the peer
      // has ended the connection, the loop still runs and the write reports its own error.
      if (ended && close_called) throw ClientError(ClientError::io, "send failed: the connection is closed");
    }
    auto done = std::make_shared<std::promise<beast::error_code>>();
    auto got = done->get_future();
    // The handler gets its own copy of the data and a share of the promise, since the sender may
    // time out and leave while the frame is still queued.
    net::post(io, [this, binary, data, done]() mutable { queue_frame(binary, std::move(data), std::move(done)); });
    if (got.wait_until(deadline(opts.read_timeout)) != std::future_status::ready) timed_out(opts.read_timeout, "could not send");
    beast::error_code ec;
    try {
      ec = got.get();
    } catch (const std::future_error&) {
      throw ClientError(ClientError::io, "send failed: the connection is closed");
    }
    if (ec) throw ClientError(ClientError::io, "send failed: " + ec.message());
  }

  // Drops the connection and joins the reader; what is pending ends with an error first.
  void stop_reader() {
    // The drop is posted because the stream belongs to the loop thread. It makes the pending read
    // fail, and giving up the work guard then lets run() return; without both, join() would wait
    // for ever.
    std::call_once(stop_once, [this] {
      net::post(io, [this] { drop(); });
      work.reset();
      if (thread.joinable()) thread.join();
      std::lock_guard<std::mutex> g(qmu);
      ended = true;
      qcv.notify_all();
    });
  }

  // Names the limit that really ran out: the total lifetime if that has passed, otherwise the wait
  // of this one operation.
  [[noreturn]] void timed_out(std::chrono::milliseconds wait, const char* what) {
    if (Clock::now() >= end_of_life && opts.total_timeout.count() > 0)
      throw ClientError(ClientError::timeout, "the connection's " + seconds_text(opts.total_timeout) + " ran out");
    throw ClientError(ClientError::timeout, std::string(what) + " within " + seconds_text(wait));
  }
};

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() {
  // A moved-from Client holds no Impl. With a reader running, the thread has to be joined before
  // the Impl goes, since destroying a joinable std::thread ends the program.
  if (!impl_) return;
  if (impl_->reading) impl_->stop_reader();
  else impl_->drop();
}

Client Client::connect(const std::string& url, const ClientOptions& options) {
  auto impl = std::make_unique<Impl>();
  Impl& m = *impl;
  m.opts = options;
  if (options.total_timeout.count() > 0) m.end_of_life = Clock::now() + options.total_timeout;
  // One deadline covers name lookup, connection, TLS and upgrade together: if the lookup takes 4 s
  // of a 10 s limit, 6 s remain for the rest.
  auto until = m.deadline(options.connect_timeout);

  std::string low = text::lower(url.substr(0, std::min<size_t>(url.size(), 6)));
  bool secure = text::startswith(low, "wss://");
  if (!secure && !text::startswith(low, "ws://")) throw ClientError(ClientError::bad_url, "not a ws:// or wss:// address");
  auto parts = http::split_url((secure ? "https://" : "http://") + url.substr(secure ? 6 : 5));
  if (!parts || parts->host.empty()) throw ClientError(ClientError::bad_url, "not a ws:// or wss:// address");
  std::string host = parts->host;
  // The resolver takes an IPv6 address without its brackets, so "[::1]" becomes "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string port = std::to_string(parts->port.value_or(secure ? 443 : 80));
  std::string target = parts->path + (parts->query.empty() ? "" : "?" + parts->query);
  std::string host_header = http::host_header(*parts);

  if (secure) {
    m.ctx.emplace(ssl::context::tls_client);
    m.ctx->set_verify_mode(ssl::verify_peer);
    // Honours SSL_CERT_FILE, which start-up points at the bundle the program carries.
    m.ctx->set_default_verify_paths();
    // The stream takes over the context's settings when it is created, so the verification mode is
    // set before this.
    auto s = std::make_unique<TlsWs>(m.io, *m.ctx);
    // A valid chain alone is not enough: the certificate must also be issued for this host.
    s->next_layer().set_verify_callback(ssl::host_name_verification(host));
    // Names the host in the TLS greeting, so that a server with several certificates can pick the
    // right one.
    SSL_set_tlsext_host_name(s->next_layer().native_handle(), host.c_str());
    m.ws = std::move(s);
  } else {
    m.ws = std::make_unique<PlainWs>(m.io);
  }

  tcp::resolver resolver(m.io);
  tcp::resolver::results_type found;
  auto ec = m.run([&](auto h) {
    resolver.async_resolve(host, port, [&found, h](beast::error_code e, tcp::resolver::results_type r) mutable {
      found = std::move(r);
      h(e);
    });
  }, until);
  if (!ec) {
    resolver.cancel();
    m.timed_out(options.connect_timeout, "no connection");
  }
  if (*ec) throw ClientError(ClientError::connect, "cannot find " + host + ": " + ec->message());

  m.visit([&](auto& s) {
    auto& sock = beast::get_lowest_layer(s);
    // Tries the resolved endpoints in turn until one accepts.
    auto r = m.run([&](auto h) { sock.async_connect(found, h); }, until);
    if (!r) m.timed_out(options.connect_timeout, "no connection");
    if (*r) throw ClientError(ClientError::connect, "cannot connect to " + host + ":" + port + ": " + r->message());
    // Small frames go out at once instead of waiting for the peer's acknowledgement.
    beast::error_code nd;
    sock.socket().set_option(tcp::no_delay(true), nd);
  });

  if (auto* tls = std::get_if<std::unique_ptr<TlsWs>>(&m.ws)) {
    auto r = m.run([&](auto h) { (*tls)->next_layer().async_handshake(ssl::stream_base::client, h); }, until);
    if (!r) m.timed_out(options.connect_timeout, "no connection");
    if (*r) throw ClientError(ClientError::tls, "TLS with " + host + " failed: " + r->message());
  }

  m.visit([&](auto& s) {
    Headers extra = options.headers;
    // The decorator stays with the stream, so it holds a copy of the headers. set() replaces, so
    // of two entries with one name the last is sent.
    s.set_option(websocket::stream_base::decorator([extra](websocket::request_type& req) {
      for (const auto& [k, v] : extra) req.set(k, v);
    }));
    s.read_message_max(options.max_message);
    websocket::response_type res;
    auto r = m.run([&](auto h) { s.async_handshake(res, host_header, target, h); }, until);
    if (!r) m.timed_out(options.connect_timeout, "no connection");
    if (*r == websocket::error::upgrade_declined || (*r && res.result_int() != 0 && res.result_int() != 101)) {
      // Copied out of the response, which ends with this block, so that the caller can look
      // headers up in the error.
      Headers got;
      for (const auto& f : res) got.emplace_back(std::string(f.name_string()), std::string(f.value()));
      throw ClientError(ClientError::refused, "the server refused the upgrade with HTTP " +
                                                  std::to_string(res.result_int()),
                        static_cast<int>(res.result_int()), std::move(got));
    }
    if (*r) throw ClientError(tls_category(*r) ? ClientError::tls : ClientError::io, "upgrade failed: " + r->message());
  });
  return Client(std::move(impl));
}

void Client::send_text(const std::string& data) {
  Impl& m = *impl_;
  if (m.reading) return m.send_queued(false, data);
  m.visit([&](auto& s) {
    s.text(true);
    // The data needn't be copied here: run() returns only once the write's handler has run, even
    // after a time-out.
    auto r = m.run([&](auto h) { s.async_write(net::buffer(data), h); }, m.deadline(m.opts.read_timeout));
    if (!r) m.timed_out(m.opts.read_timeout, "could not send");
    if (*r) throw ClientError(ClientError::io, "send failed: " + r->message());
  });
}

void Client::send_binary(const std::string& data) {
  Impl& m = *impl_;
  if (m.reading) return m.send_queued(true, data);
  m.visit([&](auto& s) {
    s.binary(true);
    auto r = m.run([&](auto h) { s.async_write(net::buffer(data), h); }, m.deadline(m.opts.read_timeout));
    if (!r) m.timed_out(m.opts.read_timeout, "could not send");
    if (*r) throw ClientError(ClientError::io, "send failed: " + r->message());
  });
}

// No value means that the connection has ended, and closed() then tells why. A time-out throws
// instead.
std::optional<Message> Client::read() {
  Impl& m = *impl_;
  if (m.reading) {
    Received r = receive(m.opts.read_timeout);
    if (r.kind == Received::timeout) m.timed_out(m.opts.read_timeout, "nothing received");
    if (r.kind == Received::closed) return std::nullopt;
    return std::move(r.msg);
  }
  return m.visit([&](auto& s) -> std::optional<Message> {
    m.buf.clear();
    auto r = m.run([&](auto h) { s.async_read(m.buf, h); }, m.deadline(m.opts.read_timeout));
    if (!r) m.timed_out(m.opts.read_timeout, "nothing received");
    if (*r == websocket::error::closed) {
      m.closed = Closed{static_cast<int>(s.reason().code), std::string(s.reason().reason.c_str()), ""};
      return std::nullopt;
    }
    if (*r) {
      m.closed = Closed{0, "", r->message()};
      return std::nullopt;
    }
    Message msg;
    msg.type = s.got_text() ? Message::text : Message::binary;
    msg.data = beast::buffers_to_string(m.buf.data());
    return msg;
  });
}

void Client::close(int code, const std::string& reason) {
  Impl& m = *impl_;
  websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
  if (m.reading) {
    // Runs once; a second caller waits here until the first has finished and then returns.
    std::call_once(m.close_once, [&] {
      {
        std::lock_guard<std::mutex> g(m.qmu);
        // Set under the lock because send_queued() reads it there from other threads.
        m.close_called = true;
      }
      // Shared, because this thread stops waiting after at most two seconds while the close
      // handler may still be pending.
      auto done = std::make_shared<std::promise<void>>();
      auto got = done->get_future();
      net::post(m.io, [&m, why, done] {
        m.visit([&](auto& s) {
          if (!s.is_open()) return done->set_value();
          s.async_close(why, [done](beast::error_code) { done->set_value(); });
        });
      });
      // The peer's answering close ends the reader's read; a peer that never answers is dropped.
      (void)got.wait_until(std::min(Clock::now() + std::chrono::seconds(2), m.end_of_life));
      m.stop_reader();
    });
    return;
  }
  // In direct mode a repeated close() does nothing.
  if (m.close_called) return;
  m.close_called = true;
  m.visit([&](auto& s) {
    if (!s.is_open()) return;
    auto until = std::min(Clock::now() + std::chrono::seconds(2), m.end_of_life);
    (void)m.run([&](auto h) { s.async_close(why, h); }, until);
  });
  m.drop();
}

Closed Client::closed() const {
  // Returns a copy taken under the lock, since the reader may be writing the record at this
  // moment.
  std::lock_guard<std::mutex> g(impl_->qmu);
  return impl_->closed;
}

// Switches from direct to reader mode. Nothing switches back, and a second call has no effect.
void Client::start_reader() {
  Impl& m = *impl_;
  if (m.reading) return;
  m.reading = true;
  // The earlier direct operations may have left the loop stopped, in which case run() on the new
  // thread would return at once.
  m.io.restart();
  m.work.emplace(net::make_work_guard(m.io));
  m.buf.clear();
  net::post(m.io, [&m] { m.read_next(); });
  m.thread = std::thread([&m] { m.io.run(); });
}

Received Client::receive(std::chrono::milliseconds wait) {
  Impl& m = *impl_;
  if (!m.reading) throw ClientError(ClientError::io, "receive() needs start_reader()");
  std::unique_lock<std::mutex> lk(m.qmu);
  m.qcv.wait_for(lk, wait, [&] { return !m.inbox.empty() || m.ended; });
  Received r;
  // Messages come before the end: whatever arrived ahead of the close is still handed out, and
  // closed is reported once the inbox is empty.
  if (!m.inbox.empty()) {
    r.kind = Received::message;
    r.msg = std::move(m.inbox.front());
    m.inbox.pop_front();
  } else if (m.ended) {
    r.kind = Received::closed;
  }
  return r;
}

// Posts the drop so that the socket is closed by the thread running the loop: the reader, or in
// direct mode the caller blocked in run(), whose operation then ends with an error.
void Client::interrupt() {
  Impl* m = impl_.get();
  net::post(m->io, [m] { m->drop(); });
}

}  // namespace ws
