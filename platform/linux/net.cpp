#include "platform/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/tcp.h"

namespace platform {

namespace {

bool ipv4(const std::string& host, int port, sockaddr_in& sa) {
  sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  return port > 0 && port < 65536 && ::inet_pton(AF_INET, host.c_str(), &sa.sin_addr) == 1;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> local_ipv4_toward(const std::string& peer_ip, int port) {
  sockaddr_in peer{};
  if (!ipv4(peer_ip, port, peer)) return std::nullopt;
  Fd s{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (s.fd < 0) return std::nullopt;
  if (::connect(s.fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) return std::nullopt;
  sockaddr_in me{};
  socklen_t len = sizeof me;
  if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&me), &len) != 0) return std::nullopt;
  char buf[INET_ADDRSTRLEN] = {0};
  if (!::inet_ntop(AF_INET, &me.sin_addr, buf, sizeof buf)) return std::nullopt;
  return std::string(buf);
}

bool tcp_port_open(const std::string& host, int port, double timeout_s) {
  try {
    TcpClient probe(host, port, timeout_s);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace platform
