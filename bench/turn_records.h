#pragma once
// The between-turn records put back to their first values, so that every timed command of a
// router benchmark starts as a fresh turn.
#include "core/agent/frame.h"
#include "core/router/router.h"

namespace bench {

inline void reset_turn_records() {
  for (agent::Record* r : {&agent::_current, &agent::_pending_contact, &agent::_pending_call, &agent::_pending_recipe,
                           &agent::_pending_msg, &agent::_search_focus, &agent::_last_site, &agent::_last_yt,
                           &agent::_pending_send, &agent::_pending_confirm, &agent::_ask_dev, &agent::_turn})
    r->reset();
  agent::_after_phone_pick.reset();
  router::LISTS.clear();
}

}  // namespace bench
