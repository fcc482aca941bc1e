/*
 * Registers two warm entries that exercise the trace switch, the word list and the person finder
 * ahead of use.
 */
#include "core/learned/wire.h"

#include "core/learned/learned.h"
#include "base/trace.h"

namespace learned {

void wire(wiring::Registry& r) {
  r.warm("learned.trace", [] { (void)trace::on(); });
  r.warm("learned._WHO_AFTER", [] {
    (void)_word_list("warm");
    (void)find_person(json::array({{{"find", {{"web", "text=to ab"}}}}}));
  });
}

}  // namespace learned
