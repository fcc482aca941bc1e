/*
 * Wraps one IPv4 datagram descriptor that the constructor opens and the destructor closes. Text
 * addresses pass through one checked conversion before a bind or a send, and a failed system call
 * becomes a std::system_error that carries errno, except in local_port. Receiving polls against a
 * deadline fixed at the start, then reads one datagram together with its sender.
 */
#include "platform/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace platform {

namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in address(const std::string& ip, int port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  // A port of 65616 would wrap to 80 in the cast above, so the range test refuses it. inet_pton
  // takes dotted numbers, not host names.
  if (port < 0 || port > 65535 || ::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr) != 1) {
    throw std::system_error(EINVAL, std::generic_category(), "bad address " + ip);
  }
  return sa;
}

}  // namespace

UdpSocket::UdpSocket() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) fail("socket");
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

void UdpSocket::allow_broadcast() {
  int on = 1;
  if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) fail("setsockopt");
}

void UdpSocket::bind(const std::string& ip, int port) {
  sockaddr_in sa = address(ip, port);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) fail("bind");
}

// Gives 0 when the query fails, and also while the socket has no port yet.
int UdpSocket::local_port() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

void UdpSocket::send_to(const std::string& ip, int port, std::string_view bytes) {
  sockaddr_in sa = address(ip, port);
  if (::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
    fail("sendto");
  }
}

std::optional<Datagram> UdpSocket::receive(double timeout_s, std::size_t max) {
  using clock = std::chrono::steady_clock;
  auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(timeout_s));
  for (;;) {
    long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    // poll takes a negative time as no limit, so a passed deadline becomes 0: one look without
    // waiting.
    if (left < 0) left = 0;
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    if (n == 0) return std::nullopt;
    std::vector<char> buf(max);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t got = ::recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      fail("recvfrom");
    }
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    // An empty datagram (got is 0) is still a result, unlike the missing value of a time-out.
    return Datagram{std::string(buf.data(), static_cast<std::size_t>(got)), ip, ntohs(from.sin_port)};
  }
}

}  // namespace platform
