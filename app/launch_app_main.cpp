// The developer launcher's program entry.
#include <cstdio>
#include <exception>

#include "app/launch_app.h"
#include "settings/ssl_roots.h"
#include "base/print.h"

int main() {
  vantorix_main::_ssl_roots();
  try {
    return launch_app::main_();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", print::describe(e).c_str());
    return 1;
  }
}
