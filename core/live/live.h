#pragma once
// The live voice conversation: one session per page socket, a newer socket closing the older
// session. The socket is the server's, seen through the small interface below so this component
// needs no networking of its own.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace live {

class Socket {
 public:
  struct Message {
    enum Type { text, binary, closed, timeout } type = closed;
    std::string data;
  };
  virtual ~Socket() = default;
  virtual Message receive(std::chrono::milliseconds timeout) = 0;
  virtual bool send_text(std::string data) = 0;
  virtual bool send_binary(std::string data) = 0;
  virtual void close(int code, std::string reason) = 0;
};

using AgentFn = std::function<std::string(const std::string&)>;
using RememberFn = std::function<void(const std::string&, const std::string&)>;

// The page's command tool: the user's words in, the reply text out. Unset at start.
inline AgentFn AGENT_FN;
// Called once at the end of each live turn in which the user spoke: (user's words, reply).
inline RememberFn REMEMBER_FN;
// Every live connection sets the hooks again, from the thread that serves it: set and read them
// through these, under one lock.
void set_hooks(AgentFn agent_fn, RememberFn remember_fn);
AgentFn agent_fn();
RememberFn remember_fn();

// Replace the greeting's phone count when set: the number of connected phones.
inline std::function<int()> DEVICES_FN;
// Wall-clock seconds since 1970; the system clock when unset.
inline std::function<double()> CLOCK_FN;
double now();
// How long a tool run is waited for before it goes on in the background (seconds).
inline std::atomic<double> INLINE_BUDGET{8.0};

// Runs one live session on the socket until the page goes away or the session ends. Ends the
// older session first. Never throws.
void serve(std::shared_ptr<Socket> ws);

// The text shown to the user for a failed live session, from the error's printed form.
std::string _why(std::string_view error);

// The command tool: the user's exact words through the work-mode engine.
std::string vantorix_command(const std::string& command);

}  // namespace live
