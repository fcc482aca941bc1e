#include "core/learned/wire.h"

#include "core/learned/trace.h"

namespace learned {

void wire(wiring::Registry& r) {
  r.warm("learned.trace", [] { (void)trace::on(); });
}

}  // namespace learned
