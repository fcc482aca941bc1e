#pragma once
// The router and the calling skills wired as the program wires them, for end-to-end tests
// through the command route, and everything that wiring filled put back afterwards (the
// router's and the calling skills' faces by the fixture's seams::Scoped copies, made before
// the wiring).
#include "core/agent/frame.h"
#include "core/agent/router_face.h"
#include "core/agent/tables/tools.h"
#include "core/agent/wiring.h"
#include "core/router/router.h"
#include "core/router/wire.h"
#include "core/skills/calling/wire.h"

namespace calling::testing {

inline void wire_router_and_calling(wiring::Registry& registry) {
  agent::_turn.reset();
  router::LISTS.clear();
  router::wire(registry);
  calling::wire(registry);
}

inline void unwire_router_and_calling() {
  for (const char* n : {"phone_find_contact", "contact_pick", "phone_end_call", "ai_call", "phone_call"})
    agent::TOOLS.unbind(n);
}

}  // namespace calling::testing
