#include "platform/app_window.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MAX_LINES = 20;
constexpr std::size_t MAX_LINE = 500;

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int ms_left(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// True when the pidfd says its process has ended (or the wait ran out: false).
bool wait_fd(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int rc = ::poll(&p, 1, ms_left(end));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // nowhere to pass it on to: dropped
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// The state letter and group of a process from /proc/<pid>/stat; false when it is gone.
bool stat_of(int pid, char& state, int& pgrp) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1024];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  // The command name may hold spaces and parentheses: the fields start after the last ')'.
  const char* close = std::strrchr(buf, ')');
  int ppid = 0;
  return close && std::sscanf(close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3;
}

// Live (not yet ended) members of the process group, each as a pidfd that pins the process.
std::vector<int> group_members(int pgrp) {
  std::vector<int> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    char* endp = nullptr;
    long pid = std::strtol(e->d_name, &endp, 10);
    if (pid <= 0 || *endp) continue;
    char state = 0;
    int g = 0;
    if (!stat_of(static_cast<int>(pid), state, g) || g != pgrp || state == 'Z' || state == 'X') continue;
    int fd = pidfd_open(static_cast<pid_t>(pid));
    if (fd < 0) continue;
    // Checked again once pinned: the number may have gone to another process meanwhile.
    if (stat_of(static_cast<int>(pid), state, g) && g == pgrp && state != 'Z' && state != 'X') out.push_back(fd);
    else ::close(fd);
  }
  ::closedir(d);
  return out;
}

// Waits until no live member of the group is left; false when `ms` ran out first.
bool group_gone(int pgrp, int ms) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::vector<int> fds = group_members(pgrp);
    if (fds.empty()) return true;
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    int left = ms_left(end);
    // Woken by any member's end; the group is looked at again since members may have forked.
    int rc = left > 0 ? ::poll(p.data(), p.size(), left) : 0;
    for (int fd : fds) ::close(fd);
    if (rc == 0) return group_members(pgrp).empty();
    if (rc < 0 && errno != EINTR) return false;
  }
}

}  // namespace

AppWindow::AppWindow(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::system_error(EINVAL, std::generic_category(), "no program");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  if (::pipe2(err, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(out[0]);
    ::close(out[1]);
    throw std::system_error(e, std::generic_category(), "pipe");
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A group of its own: a terminal's Ctrl+C reaches us alone, and we end the whole window.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0].c_str(), &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::system_error(rc, std::generic_category(), "cannot start " + argv[0]);
  }
  pid_ = pid;
  pidfd_ = pidfd_open(pid);
  out_ = out[0];
  err_ = err[0];
  for (int fd : {out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

AppWindow::~AppWindow() {
  for (int fd : {out_, err_, pidfd_})
    if (fd >= 0) ::close(fd);
  if (pid_ > 0) ::waitpid(pid_, nullptr, WNOHANG);
}

AppWindowEnd AppWindow::wait() {
  // Reads what is there; false at the stream's end.
  auto pump = [this](int& fd, int which) {
    char buf[16384];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {
        ::close(fd);
        fd = -1;
        return;
      }
      write_all(which == 0 ? 1 : 2, buf, static_cast<std::size_t>(n));
      std::string& part = partial_[which];
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
          if (part.size() < MAX_LINE) part += buf[i];
          continue;
        }
        if (!part.empty() && part.back() == '\r') part.pop_back();
        if (lines_.size() < MAX_LINES) lines_.push_back(part);
        part.clear();
      }
    }
  };
  auto exited = [this] {
    siginfo_t si{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == pid_;
  };
  for (;;) {
    pollfd p[3];
    int n = 0;
    if (pidfd_ >= 0) p[n++] = {pidfd_, POLLIN, 0};
    if (out_ >= 0) p[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) p[n++] = {err_, POLLIN, 0};
    // Without a pidfd (an old kernel) the end is looked for every tenth of a second.
    int rc = ::poll(p, static_cast<nfds_t>(n), pidfd_ >= 0 ? -1 : 100);
    if (rc < 0 && errno != EINTR) break;
    if (out_ >= 0) pump(out_, 0);
    if (err_ >= 0) pump(err_, 1);
    if (exited()) break;
  }
  // Everything it wrote before its end is in the pipes now.
  if (out_ >= 0) pump(out_, 0);
  if (err_ >= 0) pump(err_, 1);
  for (auto& part : partial_)
    if (!part.empty() && lines_.size() < MAX_LINES) lines_.push_back(part);

  AppWindowEnd r;
  // Not reaped: its number, which is the group's too, stays ours until we have ended the group.
  siginfo_t si{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &si, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitid");
  }
  r.status = si.si_code == CLD_EXITED ? si.si_status : 128 + si.si_status;
  r.ended_by_us = ending_.load();
  r.first_lines = lines_;
  // What it left behind writes into closed pipes from here on; end() takes care of it.
  for (int* fd : {&out_, &err_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  return r;
}

void AppWindow::end(std::chrono::milliseconds grace) {
  std::lock_guard<std::mutex> g(end_mu_);
  ending_.store(true);
  // The program first, so it can close its window and end its helpers in its own way; then
  // whatever of its group is left. Its number cannot have gone to another process: it is not
  // reaped.
  ::kill(pid_, SIGTERM);
  if (pidfd_ >= 0) wait_fd(pidfd_, static_cast<int>(grace.count()));
  else group_gone(pid_, static_cast<int>(grace.count()));
  if (group_gone(pid_, 0)) return;
  ::kill(-pid_, SIGTERM);
  if (group_gone(pid_, 1000)) return;
  ::kill(-pid_, SIGKILL);
  group_gone(pid_, 5000);
}

}  // namespace platform
