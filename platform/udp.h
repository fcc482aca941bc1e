#pragma once
// One IPv4 datagram socket, for the small local protocols of devices on the home network.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

struct Datagram {
  std::string bytes;
  std::string from_ip;
  int from_port = 0;
};

class UdpSocket {
 public:
  // Throws std::system_error when no socket can be made.
  UdpSocket();
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  void allow_broadcast();
  // Binds to ip:port (port 0: the system picks one). Throws std::system_error.
  void bind(const std::string& ip, int port);
  int local_port() const;
  // Throws std::system_error (a bad address is EINVAL).
  void send_to(const std::string& ip, int port, std::string_view bytes);
  // One datagram of at most `max` bytes; no value when none came within timeout_s.
  // Throws std::system_error for any other failure.
  std::optional<Datagram> receive(double timeout_s, std::size_t max = 4096);

 private:
  int fd_ = -1;
};

}  // namespace platform
