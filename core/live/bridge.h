#pragma once
// One live conversation of one page socket: the opening, connecting and reconnecting, the two
// relays, the tool-call intake with its held confirmations, and the tool runs.
//
// Threads: run() and the page relay are on the route's thread (short receive waits, so a stop
// is seen without losing a frame); the model relay has its own thread for each connection;
// every tool runs on a worker thread that holds the Bridge by shared pointer. `mu` keeps each
// decision (a rule for a call, a yes or no) whole; it is let go for every wait on a tool.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/live/live.h"
#include "core/live/session.h"

namespace live {

struct Pending {
  std::string name;
  json args;
  std::string key;
  double at = 0.0;
  bool heard = false;
};

class Bridge : public std::enable_shared_from_this<Bridge> {
 public:
  explicit Bridge(std::shared_ptr<Socket> ws);
  ~Bridge();

  void run();
  void close_session();
  // Ends the conversation at its next check (a newer page took over).
  void end() { closed = true; }

  // ---- page side
  void send(const json& obj);
  void send_audio(const std::string& data);

  // ---- parts of the conversation (public for the tests)
  void connect();
  void say_intro();
  void browser_to_gemini();
  void gemini_to_browser();
  void on_message(const json& msg, std::unique_lock<std::mutex>& lk);
  void flush_user(std::unique_lock<std::mutex>& lk);
  void on_user_said(const std::string& text, std::unique_lock<std::mutex>& lk);
  void execute_confirmed(const Pending& p, std::unique_lock<std::mutex>& lk);
  void on_tool_call(const json& tool_call, std::unique_lock<std::mutex>& lk);
  std::string run_inline(const std::string& name, const json& args, const std::string& key,
                         std::unique_lock<std::mutex>& lk);
  void start_background(const std::string& name, const json& args, const std::string& key);
  void note(const std::string& text);
  // A tool run's text, and whether the run itself failed (no such tool, no command engine, the
  // tool threw): such a run may work when called again, so it is never kept as done.
  struct ToolRun {
    std::string result;
    bool failed = false;
  };
  ToolRun run_tool(const std::string& name, const json& args);

  // ---- state (under mu unless atomic)
  std::mutex mu;
  std::condition_variable cv;  // tool runs ending, a relay phase being cancelled
  std::shared_ptr<Socket> ws;
  json c;  // the live settings read at construction
  std::string model;
  std::atomic<bool> closed{false};
  std::optional<std::string> resume_handle;
  std::vector<std::string> user_buf;
  std::vector<std::string> said_buf;
  std::optional<Pending> pending;
  std::map<std::string, std::pair<double, std::string>> done;
  std::vector<std::pair<std::string, std::pair<json, double>>> running;  // in start order
  std::atomic<bool> drop_audio{false};
  std::string last_user;
  KeyForm key_form;

 private:
  std::shared_ptr<Session> current() const;
  // Waits (letting `mu` go) for a run to end, at most `budget` seconds (< 0: no limit); false
  // when the wait ended first or the relay phase was cancelled.
  struct Run;
  std::shared_ptr<Run> start_run(const std::string& name, const json& args);
  bool wait_run(const std::shared_ptr<Run>& r, double budget, std::unique_lock<std::mutex>& lk);
  void finish_background(const std::string& name, const std::string& key, const ToolRun& run);
  void erase_running(const std::string& name);

  mutable std::mutex sess_mu;
  std::shared_ptr<Session> session_;
  std::atomic<bool> cancel_{false};      // the relay phase is over: waits give up
  std::atomic<bool> phase_over_{false};  // one relay has ended
};

// Tool-run threads: started detached from any one conversation, joined here.
void join_tool_runs();

}  // namespace live
