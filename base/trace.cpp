/*
 * Keeps one process-wide log behind a mutex and builds the lines that traced calls write to it. A
 * line passes from t() through on(), which checks the log's state and the environment, gets its
 * stamp and indent, and goes to the descriptor in a single locked step, or to the console if that
 * fails. The indent comes from a per-thread counter that Scope raises and lowers, so threads don't
 * shift each other's lines. The line writers swallow their own exceptions, so tracing cannot break
 * the traced work.
 */
#include "base/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "base/env.h"
#include "base/print.h"
#include "base/text.h"
#include "base/wall_clock.h"

namespace trace {
namespace {

enum class State { closed, open, unwritable };

// state and fd change together under mu. unwritable differs from closed: on() still says yes, so
// t() goes on and prints to the console.
struct Log {
  std::mutex mu;
  State state = State::closed;
  int fd = -1;
  std::filesystem::path path;
};

Log& log() {
  static Log l;
  return l;
}

thread_local int depth = 0;

bool test_mode() { return !env::get("VANTORIX_TEST").empty(); }

// A write may take only part of the bytes: with 5 of 12 taken, the loop goes on with the other 7.
// An interrupted call is repeated; another error or a zero count gives up.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void open(const std::filesystem::path& p) {
  Log& l = log();
  std::lock_guard<std::mutex> g(l.mu);
  if (l.fd >= 0) ::close(l.fd);
  l.path = p;
  // It holds every typed command: the user's alone.
  l.fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // The mode passed to open() counts only when the file is created, so an existing file needs this
  // call.
  if (l.fd >= 0) ::fchmod(l.fd, 0600);
  l.state = l.fd >= 0 ? State::open : State::unwritable;
}

std::filesystem::path path() {
  Log& l = log();
  std::lock_guard<std::mutex> g(l.mu);
  return l.path;
}

bool on() {
  Log& l = log();
  {
    std::lock_guard<std::mutex> g(l.mu);
    if (l.state == State::closed) return false;
  }
  // The environment is read at each call, so setting or clearing the variable takes effect without
  // reopening the log.
  return !test_mode();
}

void t(std::string_view text) noexcept { t({text}); }

void t(std::initializer_list<std::string_view> lines) noexcept {
  try {
    if (!on()) return;
    const std::string head = wall_clock::local("%H:%M:%S") + " " + _indent();
    std::string all;
    for (std::string_view text : lines) {
      all += head;
      all.append(text);
      all.push_back('\n');
    }
    Log& l = log();
    bool written;
    {
      std::lock_guard<std::mutex> g(l.mu);
      // The lines go out as one block under the lock, so another thread's lines cannot land
      // between them. The lock is released before the console fallback.
      written = l.fd >= 0 && write_all(l.fd, all);
    }
    // A log that cannot be written still shows the lines themselves.
    if (!written)
      for (std::string_view text : lines) print::tagged("trace", text::rstrip(head + std::string(text), "\n"), 0);
  } catch (...) {
    // Out of memory or no console: the trace lines are lost, the command goes on.
  }
}

std::string _short(std::string_view text_in, std::size_t limit) {
  std::string s = text::replace(text_in, "\n", " ");
  if (text::len(s) <= limit) return s;
  return text::cut(s, limit) + "...";
}

std::string _indent() { return std::string(2 * static_cast<std::size_t>(depth), ' '); }

Scope::Scope() { ++depth; }
Scope::~Scope() { --depth; }

std::string _secs(double secs) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fs", secs);
  return buf;
}

std::string _arg(std::string_view s) { return text::repr(s); }
std::string _arg(bool b) { return b ? "True" : "False"; }
std::string _arg(long long n) { return std::to_string(n); }
std::string _arg(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", d);
  return buf;
}

std::string _tuple(const std::vector<std::string>& shown) {
  std::string out = "(";
  for (const std::string& a : shown) out += (out.size() > 1 ? ", " : "") + a;
  return out + (shown.size() == 1 ? ",)" : ")");
}

void _failed(std::string_view label, double secs, const std::exception& e) noexcept {
  try {
    std::string kind = print::describe(e);
    // Without a colon, find() gives npos and the whole description stays.
    kind = kind.substr(0, kind.find(':'));
    t("!! " + std::string(label) + " FAILED after " + _secs(secs) + ": " + kind + "(" + text::repr(e.what()) + ")");
  } catch (...) {
    // the failure line is lost; the error itself still reaches the caller
  }
}

}  // namespace trace
