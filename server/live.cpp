// The live socket. Its session (speech to speech with the live model) is not in this build:
// the page is told to fall back to work mode and the socket is closed.
#include "server/groups.h"

namespace server {

void add_live_routes(App& app, Context&) {
  app.websocket("/ws/live", [](std::shared_ptr<WebSocket> ws) {
    ws->send_text(json{{"type", "fallback"},
                       {"why", "Live voice stopped (not available in this build) -- tap WORK to continue."}}
                      .dump());
    ws->close(1000, "");
  }, "live_ws");
}

}  // namespace server
