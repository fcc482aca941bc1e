#include "platform/temp_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

fs::path make_temp_file(const std::string& prefix, const std::string& suffix) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + "XXXXXX" + suffix)).string();
  int fd = ::mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "temporary file");
  ::close(fd);
  return tmpl;
}

fs::path make_temp_dir(const std::string& prefix) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "temporary folder");
  return tmpl;
}

}  // namespace platform
