#pragma once
// The accept loop the loopback fakes share: connections on 127.0.0.1 (port chosen by the system)
// served one at a time on the fake's own thread, plain or behind a self-signed certificate, a
// read time-out so a client that goes quiet cannot hold the fake, and a stop that wakes the
// blocking accept.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace fakes {

class LoopbackAcceptor {
 public:
  using Socket = boost::asio::ip::tcp::socket;
  using TlsStream = boost::beast::ssl_stream<Socket>;

  struct Options {
    bool tls = false;       // a self-signed certificate for "localhost"
    bool no_delay = false;  // small frames go out at once
    // Each connection on a thread of its own, so a client that keeps a connection open does
    // not hold back the next one; stop() then cuts the open ones.
    bool concurrent = false;
  };

  explicit LoopbackAcceptor(Options o);
  ~LoopbackAcceptor();  // stops
  LoopbackAcceptor(const LoopbackAcceptor&) = delete;
  LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

  // Starts the thread; each accepted connection goes to `plain` or, after the handshake, `tls`.
  // What a handler throws ends that connection, never the test program.
  void start(std::function<void(Socket&)> plain, std::function<void(TlsStream&)> tls);
  // Ends the loop and joins its thread (the connection being served ends first).
  void stop();
  int port() const { return port_; }
  // Connections accepted so far.
  size_t accepted() const { return accepted_; }
  bool tls() const { return options_.tls; }

 private:
  void run();
  struct Open {
    int fd;  // -1 once the connection is over (its number may be used again)
    std::thread thread;
  };
  void serve(Socket sock, std::list<Open>::iterator open);

  Options options_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::optional<boost::asio::ssl::context> ssl_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> accepted_{0};
  std::mutex open_mu_;
  std::list<Open> open_;  // the concurrent connections' threads
  std::function<void(Socket&)> plain_;
  std::function<void(TlsStream&)> tls_;
  std::thread thread_;
};

}  // namespace fakes
