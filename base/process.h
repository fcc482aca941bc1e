#pragma once
// Running other programs: always an argument vector, never a shell.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace process {

struct Result {
  int code = -1;            // exit status; -1 when it could not start or was killed
  bool started = false;     // false: the program could not be started (error holds why)
  bool timed_out = false;   // killed after the time-out
  std::string out;          // standard output
  std::string err;          // standard error
  std::string error;        // why it could not start
};

struct Options {
  std::chrono::milliseconds timeout{30000};
  std::optional<std::string> input;             // written to standard input, then closed
  std::optional<std::string> cwd;
  std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
  std::size_t max_output = 16 * 1024 * 1024;    // per stream; the rest is read and dropped
};

// Runs argv[0] (searched on PATH when it has no slash) and waits at most opts.timeout; the whole
// process group is killed on time-out.
Result run(const std::vector<std::string>& argv, const Options& opts = {});

struct DetachOptions {
  std::optional<std::string> cwd;
  std::map<std::string, std::optional<std::string>> env;
  std::optional<std::string> stdout_path;   // appended; else /dev/null
  std::optional<std::string> stderr_path;   // appended; else /dev/null
};

// Starts a program that outlives us: new session, null input, no inherited descriptors.
// Returns its pid, or no value (with `error` filled) when it could not be started.
std::optional<int> start_detached(const std::vector<std::string>& argv, const DetachOptions& opts = {},
                                  std::string* error = nullptr);

// Ends a program that start_detached started, with everything in its session; false when it
// was already gone.
bool end_detached(int pid);

// A child whose standard output is read line by line as it comes (a program that streams
// events); its standard input is ours and its standard error goes to /dev/null. It runs in a
// process group of its own, which kill() ends; that also ends a read waiting in another thread.
class LineStream {
 public:
  // Starts the program (searched on PATH when it has no slash); throws std::runtime_error when
  // it cannot be started.
  explicit LineStream(const std::vector<std::string>& argv,
                      const std::map<std::string, std::optional<std::string>>& env = {});
  ~LineStream();
  LineStream(const LineStream&) = delete;
  LineStream& operator=(const LineStream&) = delete;

  // The next line without its line end, waiting for it; no value once the output has ended
  // (the program exited or was killed). One reading thread at a time.
  std::optional<std::string> read_line();
  // Ends the program and its group at once; safe from any thread, more than once.
  void kill();
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int fd_ = -1;
  int wake_ = -1;  // an eventfd that kill() signals
  bool ended_ = false;
  std::string buf_;
};

// True when this process runs with the superuser's rights.
bool is_superuser();

// The full path of a program found on PATH, or no value.
std::optional<std::string> which(const std::string& name);

}  // namespace process
