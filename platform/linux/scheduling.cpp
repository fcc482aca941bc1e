#include "platform/scheduling.h"

#include <sys/resource.h>

namespace platform {

long this_thread_preemptions() {
  struct rusage u {};
  if (::getrusage(RUSAGE_THREAD, &u) != 0) return -1;
  return u.ru_nivcsw;
}

}  // namespace platform
