#include "core/agent/server_neighbours.h"

namespace agent::static_listener {

Address not_started() { return {}; }

Text pc_link(const Text& path) { return "http://localhost:" + std::to_string(address().port) + path; }

Text lan_link(const Text& path) {
  Address a = address();
  if (a.lan_ip.empty()) return "";
  return "http://" + a.lan_ip + ":" + std::to_string(a.port) + path;
}

}  // namespace agent::static_listener
