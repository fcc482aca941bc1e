#include "server/groups.h"

#include "server/panel_routes.h"
#include "server/speech_routes.h"

namespace server {

const std::vector<RouteGroup>& ROUTE_GROUPS() {
  static const std::vector<RouteGroup> list = {
      {"devices", add_device_routes},
      {"wifi", add_wifi_routes},
      {"train", add_train_routes},
      {"conversation", add_conversation_routes},
      {"sites", add_site_routes},
      {"home", add_home_routes},
      {"persona", add_persona_routes},
      {"bridge apk", add_bridge_apk_route},
      {"live socket", add_live_socket_route},
      {"voice", add_voice_routes},
      {"audio", add_audio_routes},
      {"transcribe", add_transcribe_route},
      {"setup", add_setup_routes},
      {"call", add_call_routes},
  };
  return list;
}

}  // namespace server
