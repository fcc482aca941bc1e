#include "platform/thread_name.h"

#include <pthread.h>

#include <string>

namespace platform {

void name_this_thread(const char* name) {
  std::string kept = std::string(name).substr(0, 15);  // longer names are refused, not cut
  ::pthread_setname_np(::pthread_self(), kept.c_str());
}

}  // namespace platform
