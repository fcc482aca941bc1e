#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace platform {

namespace {

int g_pipe[2] = {-1, -1};

void on_signal(int sig) {
  unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &b, 1);
}

sigset_t stop_set() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGTERM);
  return s;
}

}  // namespace

void watch_stop_requests(std::function<void()> fn) {
  static std::once_flag once;
  std::call_once(once, [&] {
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // A closed terminal stops us like Ctrl+C, so our own stopping runs (the browser window we
    // started sits in a group of its own, out of the terminal's reach); unless we were started
    // to outlive the terminal (nohup), which left it ignored.
    struct sigaction hup {};
    if (::sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN) ::sigaction(SIGHUP, &sa, nullptr);
    std::thread([fn = std::move(fn)] {
      for (;;) {
        unsigned char b;
        ssize_t n = ::read(g_pipe[0], &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        fn();
      }
    }).detach();
  });
}

void ignore_broken_pipe() { ::signal(SIGPIPE, SIG_IGN); }

void block_stop_requests() {
  sigset_t s = stop_set();
  ::pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

void wait_stop_request() {
  sigset_t s = stop_set();
  int sig = 0;
  while (::sigwait(&s, &sig) != 0) {
  }
}

void sleep_until_ended() {
  for (;;) ::pause();
}

}  // namespace platform
