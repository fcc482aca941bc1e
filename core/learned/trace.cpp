/*
 * Writes the tracing banner once per process, behind an atomic flag.
 */
#include "core/learned/trace.h"

#include <atomic>

namespace trace {

void enable() {
  static std::atomic<bool> enabled{false};
  if (enabled.exchange(true)) return;
  t("======== tracing on ========");
}

}  // namespace trace
