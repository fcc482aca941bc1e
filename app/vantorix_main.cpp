// Entry of the assistant program.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/print.h"
#include "platform/exit.h"
#include "platform/limits.h"

int main(int argc, char** argv) {
  vantorix_main::_ssl_roots();
  platform::raise_open_files_limit();
  try {
    return vantorix_main::main_(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", print::describe(e).c_str());
    std::fflush(nullptr);
    platform::end_process(1);  // other threads may still run; nothing of theirs should hold the exit
  }
}
