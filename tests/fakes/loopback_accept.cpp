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
}

void LoopbackAcceptor::run() {
  while (!stopping_) {
    tcp::socket sock(io_);
    boost::system::error_code ec;
    acceptor_.accept(sock, ec);
    if (ec || stopping_) break;
    timeval tv{5, 0};  // a client that goes quiet does not hold the fake forever
    setsockopt(sock.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (options_.no_delay) sock.set_option(tcp::no_delay(true), ec);
    // A reply the fake cannot write ends that connection, never the test program.
    try {
      if (ssl_) {
        TlsStream tls(std::move(sock), *ssl_);
        tls.handshake(asio::ssl::stream_base::server, ec);
        if (!ec && tls_) tls_(tls);
      } else if (plain_) {
        plain_(sock);
      }
    } catch (const std::exception&) {
    }
  }
}

}  // namespace fakes
