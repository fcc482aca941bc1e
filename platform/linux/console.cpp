#include "platform/console.h"

#include <unistd.h>

namespace platform {

bool has_console() { return ::isatty(1) == 1 || ::isatty(2) == 1; }

}  // namespace platform
