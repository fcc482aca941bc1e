#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/dirs.h"

namespace platform {
namespace {

class FlockMutex : public InstanceMutex {
 public:
  FlockMutex(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      state_ = State::unavailable;
      return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      state_ = State::owned;
    } else if (errno == EWOULDBLOCK) {
      state_ = State::held_elsewhere;
    } else {
      state_ = State::unavailable;
    }
  }
  // Closing lets go of the lock; the program keeps its one until it ends.
  ~FlockMutex() override {
    if (fd_ >= 0) ::close(fd_);
  }

  State state() const override { return state_; }

  bool wait(std::chrono::milliseconds limit) override {
    if (state_ == State::owned) return true;
    if (state_ != State::held_elsewhere) return false;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::owned;
        return true;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  int fd_ = -1;
  State state_ = State::unavailable;
};

std::mutex g_mu;
InstanceMutexFactory g_factory;
std::function<bool(const std::string&)> g_raise;

}  // namespace

bool raise_window_x11(const std::string& title);  // linux/desktop_raise.cpp

std::string lock_file_name(const std::string& name) {
  std::string out;
  for (char c : name) out += (c == '\\' || c == '/' || c == '\0') ? '_' : c;
  return out + ".lock";
}

std::unique_ptr<InstanceMutex> make_flock_mutex(const std::string& name, const std::filesystem::path& dir) {
  return std::make_unique<FlockMutex>(dir / lock_file_name(name));
}

std::unique_ptr<InstanceMutex> open_instance_mutex(const std::string& name) {
  InstanceMutexFactory f;
  {
    std::lock_guard<std::mutex> g(g_mu);
    f = g_factory;
  }
  if (f) return f(name);
  return make_flock_mutex(name, runtime_dir());
}

void set_instance_mutex_factory(InstanceMutexFactory factory) {
  std::lock_guard<std::mutex> g(g_mu);
  g_factory = std::move(factory);
}

bool raise_window(const std::string& title) {
  std::function<bool(const std::string&)> f;
  {
    std::lock_guard<std::mutex> g(g_mu);
    f = g_raise;
  }
  if (f) return f(title);
  return raise_window_x11(title);
}

void set_raise_window(std::function<bool(const std::string&)> fn) {
  std::lock_guard<std::mutex> g(g_mu);
  g_raise = std::move(fn);
}

}  // namespace platform
