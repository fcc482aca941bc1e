#include "core/loop/wire.h"

#include "core/agent/tables/tools.h"
#include "core/loop/loop_internal.h"

namespace agent {

void wire(wiring::Registry& r) {
  r.warm("agent.TOOLS", [] { (void)TOOLS.size(); });
  r.warm("agent.MONEYISH_RE", [] { warm_loop_patterns(); });
}

}  // namespace agent
