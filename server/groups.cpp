#include "server/groups.h"

#include "server/speech_routes.h"

namespace server {

const std::vector<RouteGroup>& ROUTE_GROUPS() {
  static const std::vector<RouteGroup> list = {
      {"conversation", add_conversation_routes},
      {"persona", add_persona_routes},
      {"live socket", add_live_socket_route},
      {"voice", add_voice_routes},
      {"audio", add_audio_routes},
      {"transcribe", add_transcribe_route},
      {"setup", add_setup_routes},
  };
  return list;
}

}  // namespace server
