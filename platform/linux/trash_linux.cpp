// The freedesktop Trash in the user's home.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "base/http.h"
#include "base/wall_clock.h"
#include "platform/dirs.h"
#include "platform/trash.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

void write_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot write the trash record");
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

fs::path home_trash_dir() { return user_data_dir() / "Trash"; }

fs::path move_to_trash(const fs::path& target) {
  fs::path src = fs::absolute(target).lexically_normal();
  if (!src.has_filename()) src = src.parent_path();
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(src, ec)))
    throw fs::filesystem_error("nothing to move to the trash", src, std::make_error_code(std::errc::no_such_file_or_directory));
  fs::path trash = home_trash_dir();
  fs::path files = trash / "files", info = trash / "info";
  for (const auto& d : {trash, files, info}) {
    fs::create_directories(d);
    fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  // The record is created first and exclusively: it reserves the name in files/.
  const std::string base = src.filename().string();
  std::string name;
  int fd = -1;
  for (int n = 1; n < 10000 && fd < 0; ++n) {
    name = n == 1 ? base : base + "." + std::to_string(n);
    if (fs::exists(fs::symlink_status(files / name, ec))) continue;
    fd = ::open((info / (name + ".trashinfo")).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
      throw std::system_error(errno, std::generic_category(), "cannot write the trash record");
  }
  if (fd < 0) throw std::runtime_error("no free name in the trash for " + base);
  fs::path record = info / (name + ".trashinfo");
  try {
    write_all(fd, "[Trash Info]\nPath=" + http::percent_encode(src.string(), true) + "\nDeletionDate=" + wall_clock::local("%Y-%m-%dT%H:%M:%S") + "\n");
    ::close(fd);
    fd = -1;
    fs::path dest = files / name;
    fs::rename(src, dest, ec);
    if (ec == std::errc::cross_device_link) {
      // Another file system: copy into the home trash, then remove the original.
      ec.clear();
      fs::copy(src, dest, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      fs::remove_all(src);
    } else if (ec) {
      throw fs::filesystem_error("cannot move to the trash", src, dest, ec);
    }
    return dest;
  } catch (...) {
    if (fd >= 0) ::close(fd);
    fs::remove(record, ec);
    throw;
  }
}

}  // namespace platform
