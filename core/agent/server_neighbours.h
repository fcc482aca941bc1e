#pragma once
// What the skills use of the local UI server: the address of its static listener, which serves
// the built sites and the companion app's installer to browsers and phones without the session
// cookie.
//
// Until the server starts that listener, the links name port 8000 and no phone link exists; the
// server fills the hook once its listener is bound:
//     agent::static_listener::address.set(my_address);   // nullptr puts the stand-in back
#include <string>

#include "core/agent/loop_neighbours.h"

namespace agent::static_listener {

struct Address {
  int port = 8000;
  std::string lan_ip;  // the PC's address on the local network when the listener answers there, else ""
};
Address not_started();
inline Hook<Address()> address{not_started};

// "http://localhost:<port><path>": the link a browser on this PC opens. The host name is not the
// assistant's own 127.0.0.1, so a built page is another site and never carries its cookie.
Text pc_link(const Text& path);
// "http://<LAN address>:<port><path>", or "" when the listener does not answer on the network.
Text lan_link(const Text& path);

}  // namespace agent::static_listener
