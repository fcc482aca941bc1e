#pragma once
// What the skills use of the local UI server: the address of its static listener, which serves
// the built sites and the companion app's installer to browsers and phones without the session
// cookie.
#include <string>

#include "core/agent/face.h"

namespace seams {

struct ListenerAddress {
  int port = 8000;
  std::string lan_ip;  // the PC's address on the local network when the listener answers there, else ""
};

struct Server {
  // Where the static listener answers: port 8000 and no LAN address while it is not started.
  Slot<ListenerAddress()> listener_address;
};

// No listener: the links name port 8000 and no phone link exists.
Server server_stand_ins();
inline Face<Server> server{"server", server_stand_ins};

}  // namespace seams

namespace agent::static_listener {

// "http://localhost:<port><path>": the link a browser on this PC opens. The host name is not the
// assistant's own 127.0.0.1, so a built page is another site and never carries its cookie.
std::string pc_link(const std::string& path);
// "http://<LAN address>:<port><path>", or "" when the listener does not answer on the network.
std::string lan_link(const std::string& path);

}  // namespace agent::static_listener
