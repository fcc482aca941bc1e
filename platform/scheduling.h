#pragma once
// What the scheduler did to the calling thread.

namespace platform {

// Times the calling thread was switched out while it still wanted to run (the scheduler gave
// its core to someone else); -1 when the system does not say.
long this_thread_preemptions();

}  // namespace platform
