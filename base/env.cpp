#include "base/env.h"

#include <cstdlib>

namespace env {

std::string get(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace env
