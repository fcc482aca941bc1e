#include "base/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace process {
namespace {

// The environment for a child: ours with the changes applied.
std::vector<std::string> child_env(const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    env[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
  }
  for (const auto& [k, v] : changes) {
    if (v) env[k] = *v;
    else env.erase(k);
  }
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

std::vector<char*> c_array(std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

void set_nonblock(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// posix_spawn with a clean signal state (nothing blocked, every handler back to default), so the
// child does not inherit what our threads chose to ignore.
int spawn(pid_t* pid, const std::string& exe, const posix_spawn_file_actions_t* fa, short flags,
          const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& changes) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  if (flags & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  std::vector<std::string> args(argv.begin(), argv.end());
  auto cargs = c_array(args);
  std::vector<std::string> env = child_env(changes);
  auto cenv = c_array(env);
  int rc = ::posix_spawn(pid, exe.c_str(), fa, &attr, cargs.data(), cenv.data());
  posix_spawnattr_destroy(&attr);
  return rc;
}

}  // namespace

std::optional<std::string> which(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    auto colon = p.find(':');
    std::string_view dir = p.substr(0, colon);
    // Built by appending: gcc 12 warns falsely (-Wrestrict) on assigning or prepending a literal.
    std::string full(dir.empty() ? std::string_view(".") : dir);
    full.append(1, '/').append(name);
    struct stat st{};
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
      return full;
    if (colon == std::string_view::npos) break;
    p.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

Result run(const std::vector<std::string>& argv, const Options& opts) {
  Result r;
  if (argv.empty()) {
    r.error = "empty command";
    return r;
  }
  auto exe = which(argv[0]);
  if (!exe) {
    r.error = "program not found: " + argv[0];
    return r;
  }
  int in_pipe[2] = {-1, -1}, out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    r.error = std::strerror(errno);
    return r;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    r.error = std::strerror(errno);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return r;
  }
  if (opts.input && ::pipe2(in_pipe, O_CLOEXEC) != 0) in_pipe[0] = in_pipe[1] = -1;

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in_pipe[0] >= 0) posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  if (opts.cwd) posix_spawn_file_actions_addchdir_np(&fa, opts.cwd->c_str());

  pid_t pid = -1;
  // A group of its own, so a time-out kills whatever the program started too.
  int rc = spawn(&pid, *exe, &fa, POSIX_SPAWN_SETPGROUP, argv, opts.env);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (in_pipe[0] >= 0) ::close(in_pipe[0]);
  if (rc != 0) {
    r.error = std::strerror(rc);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    if (in_pipe[1] >= 0) ::close(in_pipe[1]);
    return r;
  }
  r.started = true;

  set_nonblock(out_pipe[0]);
  set_nonblock(err_pipe[0]);
  std::string_view pending;
  if (in_pipe[1] >= 0) {
    set_nonblock(in_pipe[1]);
    pending = *opts.input;
    if (pending.empty()) {
      ::close(in_pipe[1]);
      in_pipe[1] = -1;
    }
  }

  auto deadline = std::chrono::steady_clock::now() + opts.timeout;
  bool out_open = true, err_open = true;
  // A program that leaves a child of its own behind (a tool that forks its server) may keep the
  // pipes open after it ended: reading stops when the program has ended, after taking what it
  // wrote. A pidfd wakes the poll at its end; without one the poll is kept short.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool exited = false;
  int status = 0;
  auto reap = [&]() {
    if (exited) return true;
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) exited = true;
    return exited;
  };
  char buf[65536];
  while (out_open || err_open) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (!reap()) r.timed_out = true;
      break;
    }
    pollfd fds[4];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) { fds[n] = {out_pipe[0], POLLIN, 0}; out_i = n++; }
    if (err_open) { fds[n] = {err_pipe[0], POLLIN, 0}; err_i = n++; }
    if (in_pipe[1] >= 0) { fds[n] = {in_pipe[1], POLLOUT, 0}; in_i = n++; }
    if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
    long long cap = pidfd >= 0 ? 1000 : 20;
    int pr = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(left.count(), cap)));
    if (pr < 0 && errno != EINTR) break;
    auto drain = [&](int fd, std::string& into, bool& open) {
      while (true) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got > 0) {
          if (into.size() < opts.max_output)
            into.append(buf, std::min<std::size_t>(static_cast<std::size_t>(got), opts.max_output - into.size()));
          continue;
        }
        if (got == 0) open = false;
        else if (errno == EINTR) continue;
        else if (errno != EAGAIN) open = false;
        break;
      }
    };
    if (out_i >= 0 && fds[out_i].revents) drain(out_pipe[0], r.out, out_open);
    if (err_i >= 0 && fds[err_i].revents) drain(err_pipe[0], r.err, err_open);
    if ((out_open || err_open) && reap()) {
      // Everything it wrote is in the pipes now; what a left-behind child writes is not ours.
      if (out_open) drain(out_pipe[0], r.out, out_open);
      if (err_open) drain(err_pipe[0], r.err, err_open);
      break;
    }
    if (in_i >= 0 && fds[in_i].revents) {
      ssize_t w = ::write(in_pipe[1], pending.data(), pending.size());
      if (w > 0) pending.remove_prefix(static_cast<std::size_t>(w));
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || pending.empty()) {
        ::close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  if (in_pipe[1] >= 0) ::close(in_pipe[1]);
  if (pidfd >= 0) ::close(pidfd);

  if (r.timed_out) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    r.code = -1;
    return r;
  }
  // Output closed; the program may still be finishing.
  while (!exited) {
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      r.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      r.code = -1;
      return r;
    }
    ::usleep(2000);
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

LineStream::LineStream(const std::vector<std::string>& argv,
                       const std::map<std::string, std::optional<std::string>>& env) {
  if (argv.empty()) throw std::runtime_error("empty command");
  auto exe = which(argv[0]);
  if (!exe) throw std::runtime_error("program not found: " + argv[0]);
  int out_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = spawn(&pid, *exe, &fa, POSIX_SPAWN_SETPGROUP, argv, env);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    throw std::runtime_error(std::string("could not start ") + argv[0] + ": " + std::strerror(rc));
  }
  pid_ = pid;
  fd_ = out_pipe[0];
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

LineStream::~LineStream() {
  kill();
  int st = 0;
  if (pid_ > 0) ::waitpid(pid_, &st, 0);
  if (fd_ >= 0) ::close(fd_);
  if (wake_ >= 0) ::close(wake_);
}

void LineStream::kill() {
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
  if (wake_ >= 0) {
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }
}

std::optional<std::string> LineStream::read_line() {
  char chunk[4096];
  while (true) {
    auto nl = buf_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buf_.substr(0, nl);
      buf_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (ended_) {
      if (buf_.empty()) return std::nullopt;
      std::string rest;
      rest.swap(buf_);
      return rest;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int pr = ::poll(fds, wake_ >= 0 ? 2 : 1, -1);
    if (pr < 0) {
      if (errno == EINTR) continue;
      ended_ = true;
      continue;
    }
    // A killed program may leave a descendant outside its group holding the pipe: the wake
    // ends the read all the same.
    if (wake_ >= 0 && fds[1].revents) {
      ended_ = true;
      buf_.clear();
      continue;
    }
    ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got > 0) buf_.append(chunk, static_cast<std::size_t>(got));
    else if (got == 0 || (errno != EINTR && errno != EAGAIN)) ended_ = true;
  }
}

std::optional<int> start_detached(const std::vector<std::string>& argv, const DetachOptions& opts,
                                  std::string* error) {
  auto fail = [&](std::string why) -> std::optional<int> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (argv.empty()) return fail("empty command");
  auto exe = which(argv[0]);
  if (!exe) return fail("program not found: " + argv[0]);

  int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  auto open_out = [](const std::optional<std::string>& p) {
    return p ? ::open(p->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)
             : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  };
  int out = open_out(opts.stdout_path);
  int err = open_out(opts.stderr_path);
  if (null_in < 0 || out < 0 || err < 0) {
    for (int fd : {null_in, out, err})
      if (fd >= 0) ::close(fd);
    return fail(std::strerror(errno));
  }

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, null_in, 0);
  posix_spawn_file_actions_adddup2(&fa, out, 1);
  posix_spawn_file_actions_adddup2(&fa, err, 2);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  if (opts.cwd) posix_spawn_file_actions_addchdir_np(&fa, opts.cwd->c_str());
  pid_t pid = -1;
  int rc = spawn(&pid, *exe, &fa, POSIX_SPAWN_SETSID, argv, opts.env);
  posix_spawn_file_actions_destroy(&fa);
  ::close(null_in);
  ::close(out);
  ::close(err);
  if (rc != 0) return fail(std::strerror(rc));
  // Reap it when it ends so a long-lived parent collects no zombies.
  std::thread([pid] {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

bool end_detached(int pid) {
  if (pid <= 0) return false;
  // start_detached made it a session (and group) leader: its helpers go with it.
  return ::kill(-pid, SIGKILL) == 0 || ::kill(pid, SIGKILL) == 0;
}

bool is_superuser() { return ::geteuid() == 0; }

}  // namespace process
