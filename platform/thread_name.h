#pragma once
// The name a thread shows in the system's process tools and debuggers.
namespace platform {

// Names the calling thread; cut to what the system keeps (15 bytes on Linux).
void name_this_thread(const char* name);

}  // namespace platform
