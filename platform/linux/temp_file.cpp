#include "platform/temp_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

std::string make_temp_file(std::string_view prefix, std::string_view suffix) {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX" + std::string(suffix))).string();
  int fd = ::mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "no temporary file");
  ::close(fd);
  return tmpl;
}

}  // namespace platform
