#include "platform/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

bool redirect_output(const std::filesystem::path& file) {
  int fd = -1;
  if (!file.empty()) {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) ::fchmod(fd, 0600);
  }
  if (fd < 0) fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(fd, 1);
  ::dup2(fd, 2);
  ::close(fd);
  ::setlinebuf(stdout);
  return true;
}

void empty_output_file() {
  std::fflush(stdout);
  std::fflush(stderr);
  struct stat st {};
  if (::fstat(1, &st) == 0 && S_ISREG(st.st_mode)) {
    [[maybe_unused]] int rc = ::ftruncate(1, 0);
  }
}

}  // namespace platform
