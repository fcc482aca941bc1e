#include "core/agent/server_face.h"

namespace seams {

Server server_stand_ins() {
  return {.listener_address = [] { return ListenerAddress{}; }};
}

}  // namespace seams

namespace agent::static_listener {

std::string pc_link(const std::string& path) {
  return "http://localhost:" + std::to_string(seams::server->listener_address().port) + path;
}

std::string lan_link(const std::string& path) {
  seams::ListenerAddress a = seams::server->listener_address();
  if (a.lan_ip.empty()) return "";
  return "http://" + a.lan_ip + ":" + std::to_string(a.port) + path;
}

}  // namespace agent::static_listener
