#include "server/wire.h"

#include "core/agent/server_face.h"
#include "server/panel_routes.h"

namespace server {

void wire(wiring::Registry& r) { r.install(seams::server, {.listener_address = static_listener_address}); }

}  // namespace server
