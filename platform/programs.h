#pragma once
// Installed programs and running processes: the freedesktop application entries, starting a
// program (always from an argument vector, never through a command interpreter), the default
// handler for files and addresses, the process list and the mounted drives.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// One application entry (a .desktop file).
struct AppEntry {
  std::string id;        // desktop id: the path below the applications folder, "/" as "-"
  std::string name;      // Name=
  std::string exec;      // Exec=
  std::vector<std::string> categories;
  std::filesystem::path path;
  bool hidden = false;   // NoDisplay=true or Hidden=true
};

// The applications folders in the order they are searched here: the system's data folders
// (XDG_DATA_DIRS, by default /usr/local/share and /usr/share), then the user's (XDG_DATA_HOME).
std::vector<std::filesystem::path> application_dirs();
// Reads one entry; no value when the file is no application entry.
std::optional<AppEntry> read_desktop_entry(const std::filesystem::path& file, const std::string& id);
// The argument vector an entry's Exec line starts (field codes dropped). Throws
// std::invalid_argument for a line that cannot be split.
std::vector<std::string> exec_argv(const AppEntry& e);

struct ProcessInfo {
  int pid = 0;
  unsigned uid = 0;
  std::string name;  // program file name
};

class Programs {
 public:
  virtual ~Programs() = default;
  // Starts the entry with that desktop id (user folder first, as the freedesktop rules say).
  // Throws std::runtime_error when there is no such entry or it cannot be started.
  virtual void launch_app(const std::string& id) = 0;
  // Starts the entry in that file.
  virtual void launch_file(const std::filesystem::path& file) = 0;
  // Hands a file, folder or address to its default handler (xdg-open, one argument).
  virtual void open(const std::string& target) = 0;
  // Starts a program that is not waited for.
  virtual void start(const std::vector<std::string>& argv) = 0;
  // The running processes (all users).
  virtual std::vector<ProcessInfo> processes() = 0;
  // Device names of the mounted disk partitions, in mount order.
  virtual std::vector<std::string> drives() = 0;
  // Ends this user's processes whose program name is exactly `name` (never our own process),
  // waiting at most `wait` for them to go. True when at least one was found and all ended.
  virtual bool end_processes(const std::string& name, std::chrono::milliseconds wait) = 0;
};

std::shared_ptr<Programs> programs();
void set_programs(std::shared_ptr<Programs> p);
std::shared_ptr<Programs> make_system_programs();

}  // namespace platform
