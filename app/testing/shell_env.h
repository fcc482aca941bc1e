#pragma once
// What the shell's tests share: one data folder and runtime folder for the test process (the
// data folder is fixed at first use), and small recording stand-ins for outside programs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantorix_main::testing {

namespace fs = std::filesystem;

inline fs::path make_dir(const std::string& stem) {
  std::string t = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
  if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
  return t;
}

// VANTORIX_DATA and XDG_RUNTIME_DIR of this test process, made on the first call.
inline const fs::path& data_dir() {
  static fs::path d = [] {
    fs::path p = make_dir("vtx-shell-data");
    ::setenv("VANTORIX_DATA", p.c_str(), 1);
    fs::path rt = make_dir("vtx-shell-run");
    ::chmod(rt.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", rt.c_str(), 1);
    return p;
  }();
  return d;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<std::string> lines(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream f(p);
  for (std::string l; std::getline(f, l);) out.push_back(l);
  return out;
}

// A program that writes its arguments, one a line, to <log> and its environment to <log>.env,
// then sleeps `seconds` and exits with `code`.
inline fs::path write_recorder(const fs::path& path, const fs::path& log, double seconds = 0, int code = 0) {
  fs::create_directories(path.parent_path());
  std::ofstream f(path);
  f << "#!/bin/sh\n"
    << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log.string() << "'\n"
    << "env > '" << log.string() << ".env'\n";
  if (seconds > 0) f << "sleep " << seconds << "\n";
  f << "exit " << code << "\n";
  f.close();
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// The program's fixed ports (the preferred one, the developer server's) are one per machine:
// a test that lets the program take one holds its turn for that port, across every test run on
// this machine, so no other test takes the port between the program's port test and its bind.
class PortTurn {
 public:
  explicit PortTurn(int port) {
    fs::path f = fs::temp_directory_path() / ("vantorix-test-port-" + std::to_string(port) + ".lock");
    fd_ = ::open(f.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~PortTurn() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  PortTurn(const PortTurn&) = delete;
  PortTurn& operator=(const PortTurn&) = delete;

 private:
  int fd_ = -1;
};

inline bool env_has(const fs::path& env_file, const std::string& name) {
  for (const auto& l : lines(env_file))
    if (l.rfind(name + "=", 0) == 0) return true;
  return false;
}

}  // namespace vantorix_main::testing
