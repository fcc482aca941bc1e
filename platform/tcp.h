#pragma once
// One TCP connection to an IPv4 peer, for the small local protocols of devices on the home
// network. Every call is bounded by its own time-out.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

class TcpClient {
 public:
  // Connects to ip:port within timeout_s. Throws std::system_error: ECONNREFUSED, ETIMEDOUT,
  // EHOSTUNREACH or ENETUNREACH, EINVAL for a bad address, or what the system said.
  TcpClient(const std::string& ip, int port, double timeout_s);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Writes every byte within timeout_s. Throws std::system_error (EPIPE or ECONNRESET when the
  // peer is gone, ETIMEDOUT).
  void send_all(std::string_view bytes, double timeout_s);
  // What arrived within timeout_s, at most `max` bytes; no value on the time-out, an empty text
  // when the peer closed. Throws std::system_error (ECONNRESET).
  std::optional<std::string> receive(std::size_t max, double timeout_s);

 private:
  int fd_ = -1;
};

}  // namespace platform
