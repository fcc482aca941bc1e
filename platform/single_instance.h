#pragma once
// One instance per user: a named lock that the owning process keeps until it ends, and
// bringing the running instance's window to the front.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class InstanceMutex {
 public:
  enum class State {
    owned,           // this process holds it
    held_elsewhere,  // another process holds it; wait() may still take it
    unavailable,     // no lock could be made at all
  };
  virtual ~InstanceMutex() = default;
  virtual State state() const = 0;
  // Waits at most `limit` for the other holder to let go (it ends); true once this process
  // owns the lock. True at once when already owned.
  virtual bool wait(std::chrono::milliseconds limit) = 0;
};

// Opens the lock of that name and tries to take it at once.
std::unique_ptr<InstanceMutex> open_instance_mutex(const std::string& name);

using InstanceMutexFactory = std::function<std::unique_ptr<InstanceMutex>(const std::string& name)>;
// Replaces how locks are opened (tests); an empty function restores the real one.
void set_instance_mutex_factory(InstanceMutexFactory factory);

// The real lock: flock on a file named after `name` in `dir` (the runtime folder by default).
// The descriptor is close-on-exec, so no program we start holds it.
std::unique_ptr<InstanceMutex> make_flock_mutex(const std::string& name, const std::filesystem::path& dir);
// "Local\VantorixApp.SingleInstance" -> "Local_VantorixApp.SingleInstance.lock".
std::string lock_file_name(const std::string& name);

// Restores and raises the top-level window titled exactly `title`; false when there is none or
// no desktop to ask (no display, or the build has no X11).
bool raise_window(const std::string& title);
// Replaces raise_window (tests); an empty function restores the real one.
void set_raise_window(std::function<bool(const std::string&)> fn);

}  // namespace platform
