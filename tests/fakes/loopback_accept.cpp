#include "tests/fakes/loopback_accept.h"

#include <sys/socket.h>
#include <sys/time.h>

#include "tests/fakes/script_http.h"

namespace fakes {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

LoopbackAcceptor::LoopbackAcceptor(Options o) : options_(o) {
  if (o.tls) {
    ssl_.emplace(asio::ssl::context::tls_server);
    use_self_signed(ssl_->native_handle());
  }
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  acceptor_.open(ep.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(ep);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
}

LoopbackAcceptor::~LoopbackAcceptor() { stop(); }

void LoopbackAcceptor::start(std::function<void(Socket&)> plain, std::function<void(TlsStream&)> tls) {
  plain_ = std::move(plain);
  tls_ = std::move(tls);
  thread_ = std::thread([this] { run(); });
}

void LoopbackAcceptor::stop() {
  stopping_ = true;
  if (!thread_.joinable()) return;
  // Wake the blocking accept with a connection of our own.
  try {
    asio::io_context io;
    tcp::socket s(io);
    boost::system::error_code ec;
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
  } catch (...) {
    // only when no socket can be made at all: the accept then waits for its next connection
  }
  thread_.join();
  std::list<Open> open;
  {
    std::lock_guard<std::mutex> lock(open_mu_);
    for (Open& o : open_) ::shutdown(o.fd, SHUT_RDWR);  // wakes a read on a kept connection
    open.swap(open_);
  }
  for (Open& o : open) o.thread.join();
}

void LoopbackAcceptor::run() {
  while (!stopping_) {
    tcp::socket sock(io_);
    boost::system::error_code ec;
    acceptor_.accept(sock, ec);
    if (ec || stopping_) break;
    ++accepted_;
    timeval tv{5, 0};  // a client that goes quiet does not hold the fake forever
    setsockopt(sock.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (options_.no_delay) sock.set_option(tcp::no_delay(true), ec);
    if (!options_.concurrent) {
      serve(std::move(sock), open_.end());
      continue;
    }
    std::lock_guard<std::mutex> lock(open_mu_);
    auto it = open_.insert(open_.end(), Open{sock.native_handle(), {}});
    it->thread = std::thread([this, it, s = std::move(sock)]() mutable { serve(std::move(s), it); });
  }
}

void LoopbackAcceptor::serve(Socket sock, std::list<Open>::iterator open) {
  // Declared after the stream, so it runs before the stream closes the descriptor.
  struct Over {
    LoopbackAcceptor* self;
    std::list<Open>::iterator open;
    ~Over() {
      if (!self->options_.concurrent) return;
      std::lock_guard<std::mutex> lock(self->open_mu_);
      open->fd = -1;
    }
  };
  // A reply the fake cannot write ends that connection, never the test program.
  try {
    boost::system::error_code ec;
    if (ssl_) {
      TlsStream tls(std::move(sock), *ssl_);
      Over over{this, open};
      tls.handshake(asio::ssl::stream_base::server, ec);
      if (!ec && tls_) tls_(tls);
    } else if (plain_) {
      Over over{this, open};
      plain_(sock);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace fakes
