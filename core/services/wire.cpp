#include "core/services/wire.h"

#include "core/agent/devices_neighbours.h"
#include "core/services/recorder.h"

namespace services {

void wire(wiring::Registry&) {
  agent::recorder::start.set([] { return recorder::start(); });
  agent::recorder::stop.set([] { return recorder::stop(); });
  agent::recorder::status.set([] { return recorder::status(); });
}

}  // namespace services
