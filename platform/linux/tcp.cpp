#include "platform/tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace platform {

namespace {

using clock = std::chrono::steady_clock;

[[noreturn]] void fail(int err, const char* what) { throw std::system_error(err, std::generic_category(), what); }

clock::time_point deadline(double timeout_s) {
  return clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(timeout_s));
}

// Waits for `events` on fd until the deadline: false on the time-out.
bool wait_for(int fd, short events, clock::time_point end) {
  for (;;) {
    long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    if (left < 0) left = 0;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno, "poll");
    }
    return n > 0;
  }
}

}  // namespace

TcpClient::TcpClient(const std::string& ip, int port, double timeout_s) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr) != 1) {
    fail(EINVAL, ("bad address " + ip).c_str());
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) fail(errno, "socket");
  try {
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      if (errno != EINPROGRESS) fail(errno, "connect");
      if (!wait_for(fd_, POLLOUT, deadline(timeout_s))) fail(ETIMEDOUT, "connect");
      int err = 0;
      socklen_t len = sizeof err;
      if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) fail(errno, "getsockopt");
      if (err != 0) fail(err, "connect");
    }
    // Device frames are small and each waits for its answer.
    int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

TcpClient::~TcpClient() {
  if (fd_ >= 0) ::close(fd_);
}

void TcpClient::send_all(std::string_view bytes, double timeout_s) {
  auto end = deadline(timeout_s);
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) fail(errno, "send");
    if (!wait_for(fd_, POLLOUT, end)) fail(ETIMEDOUT, "send");
  }
}

std::optional<std::string> TcpClient::receive(std::size_t max, double timeout_s) {
  auto end = deadline(timeout_s);
  std::vector<char> buf(max ? max : 1);
  for (;;) {
    ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n >= 0) return std::string(buf.data(), static_cast<std::size_t>(n));
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) fail(errno, "recv");
    if (!wait_for(fd_, POLLIN, end)) return std::nullopt;
  }
}

}  // namespace platform
