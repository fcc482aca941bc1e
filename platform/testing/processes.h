#pragma once
// Helpers of the platform tests that run real desktop services: a condition polled until it
// holds (a start-up wait, not a sleep), child programs started and stopped, and an Xvfb on a
// display number of its own choosing.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::testing {

inline bool eventually(const std::function<bool()>& cond,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

// A file of /proc, read with plain calls: the read of a process that ends meanwhile fails, which a
// stream throws for. "" when it cannot be read.
inline std::string proc_text(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[8192];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// Starts the program (searched on PATH) with its standard output on out_fd when given.
inline pid_t spawn(const std::vector<std::string>& argv, int out_fd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    if (out_fd >= 0) dup2(out_fd, 1);
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execvp(a[0], a.data());
    _exit(127);
  }
  return pid;
}

inline void stop(pid_t pid, bool reap = true) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int st = 0;
  if (reap) waitpid(pid, &st, 0);
}

// An X server on a free display: its pid and ":N", or no value when it did not start.
struct Xvfb {
  pid_t pid = -1;
  std::string display;
};
inline std::optional<Xvfb> start_xvfb(const std::string& screen = "1280x800x24") {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  Xvfb x;
  x.pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"});
  close(fds[1]);
  std::string num;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') num += c;
  close(fds[0]);
  if (num.empty()) {
    stop(x.pid);
    return std::nullopt;
  }
  x.display = ":" + num;
  return x;
}

}  // namespace platform::testing
