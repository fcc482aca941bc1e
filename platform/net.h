#pragma once
// Small IPv4 network questions: which local address routes to a peer, and whether a TCP port
// accepts a connection.
#include <optional>
#include <string>

namespace platform {

// The local IPv4 address the system would send from to reach peer_ip:port. A datagram socket is
// connected only to choose the route: no packet is sent. No value when there is no route.
std::optional<std::string> local_ipv4_toward(const std::string& peer_ip, int port);

// True when a TCP connection to host:port is accepted within timeout_s seconds; the connection
// is closed at once, nothing is sent.
bool tcp_port_open(const std::string& host, int port, double timeout_s);

}  // namespace platform
