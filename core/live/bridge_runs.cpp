// The tool runs of a live conversation: each on a thread of its own, waited for inline up to a
// budget and then left to finish in the background.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/text.h"
#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "core/agent/tables/tools.h"
#include "core/live/internal.h"
#include "core/live/policy.h"

namespace live {
namespace {

constexpr const char* STARTED_LATE =
    "STARTED -- this is taking a while and keeps running in the background. Tell him in a few words you are on it; "
    "never say it is done until the [SYSTEM] Result line arrives.";
constexpr const char* NO_ENGINE = "The command engine is not available right now.";

struct Workers {
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::thread::id, std::thread> busy;
  std::vector<std::thread> ended;

  void start(std::function<void()> fn) {
    std::lock_guard<std::mutex> g(mu);
    reap();
    std::thread t([this, fn = std::move(fn)] {
      try {
        fn();
      } catch (...) {
        // a run's failure is its result text; nothing may escape a worker
      }
      std::lock_guard<std::mutex> g2(mu);
      auto it = busy.find(std::this_thread::get_id());
      if (it != busy.end()) {
        ended.push_back(std::move(it->second));
        busy.erase(it);
      }
      cv.notify_all();
    });
    auto id = t.get_id();
    busy.emplace(id, std::move(t));
  }
  void reap() {
    for (auto& t : ended) t.join();
    ended.clear();
  }
  void join_all() {
    std::unique_lock<std::mutex> lk(mu);
    cv.wait(lk, [&] { return busy.empty(); });
    reap();
  }
};

// Never destroyed: a run may still be going when the program ends.
Workers& workers() {
  static Workers* w = new Workers;
  return *w;
}

}  // namespace

void start_tool_thread(std::function<void()> fn) { workers().start(std::move(fn)); }

bool final_result(const Bridge::ToolRun& r) { return !r.failed && _final(r.result); }

void join_tool_runs() { workers().join_all(); }

std::string vantorix_command(const std::string& command) {
  AgentFn fn = agent_fn();
  if (!fn) return NO_ENGINE;
  return fn(command);
}

std::shared_ptr<Bridge::Run> Bridge::start_run(const std::string& name, const json& args) {
  auto r = std::make_shared<Run>();
  auto self = shared_from_this();
  workers().start([self, r, name, args] {
    ToolRun out = self->run_tool(name, args);
    std::function<void(const ToolRun&)> then;
    {
      std::lock_guard<std::mutex> g(self->mu);
      r->done = true;
      r->out = out;
      then = r->then;
    }
    self->cv.notify_all();
    if (then) then(out);
  });
  return r;
}

bool Bridge::wait_run(const std::shared_ptr<Run>& r, double budget, std::unique_lock<std::mutex>& lk) {
  auto until = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(budget));
  cv.wait_until(lk, until, [&] { return r->done || phase_over_.load(); });
  if (r->done) return true;
  // The run goes on by itself; nothing is recorded for a wait that was stopped.
  if (phase_over_) throw Cancelled{};
  return false;
}

std::string Bridge::run_inline(const std::string& name, const json& args, const std::string& key,
                               std::unique_lock<std::mutex>& lk) {
  auto r = start_run(name, args);
  if (wait_run(r, INLINE_BUDGET.load(), lk)) {
    if (final_result(r->out)) done[key] = {now(), r->out.result};
    send({{"type", "tool"}, {"name", name}, {"result", r->out.result}});
    return r->out.result;
  }
  running.emplace_back(name, std::make_pair(args, now()));
  auto self = shared_from_this();
  r->then = [self, name, key](const ToolRun& out) { self->finish_background(name, key, out); };
  return STARTED_LATE;
}

void Bridge::erase_running(const std::string& name) {
  auto it = std::find_if(running.begin(), running.end(), [&](const auto& r) { return r.first == name; });
  if (it != running.end()) running.erase(it);
}

void Bridge::start_background(const std::string& name, const json& args, const std::string& key) {
  erase_running(name);
  running.emplace_back(name, std::make_pair(args, now()));
  auto self = shared_from_this();
  workers().start([self, name, args, key] {
    self->finish_background(name, key, self->run_tool(name, args));
  });
}

void Bridge::finish_background(const std::string& name, const std::string& key, const ToolRun& run) {
  std::lock_guard<std::mutex> g(mu);
  erase_running(name);
  if (final_result(run)) done[key] = {now(), run.result};
  send({{"type", "tool"}, {"name", name}, {"result", run.result}});
  send({{"type", "work"}, {"on", !running.empty()}});
  note("Result of " + name + ": " + run.result + ". Tell him truthfully in one short line.");
}

void Bridge::note(const std::string& text) {
  try {
    auto s = current();
    if (s) s->send_turn(NOTE_PREFIX + text);
  } catch (const std::exception&) {
    // a note that cannot go is dropped
  }
}

Bridge::ToolRun Bridge::run_tool(const std::string& name, const json& args) {
  bool command = name == "vantorix_command";
  if (!command && !agent::TOOLS.find(name)) return {"Unknown tool " + name + ".", true};
  agent::_current.set("tool_ran", false);
  agent::_current.set("live", true);
  std::string out;
  bool failed = false;
  try {
    if (command) {
      json a = args.is_object() ? args : json::object();
      for (const auto& [k, v] : a.items())
        if (k != "command") throw agent::ToolCallError("vantorix_command() got an unexpected keyword argument '" + k + "'");
      if (!a.contains("command")) throw agent::ToolCallError("vantorix_command() missing 1 required positional argument: 'command'");
      if (agent_fn()) {
        out = vantorix_command(str_of(a["command"]));
      } else {
        out = NO_ENGINE;
        failed = true;
      }
    } else {
      out = agent::TOOLS.call(name, args.is_object() ? args : json::object());
    }
  } catch (const std::exception& e) {
    out = "That did not work: " + text::cut(printed(e), 120);
    failed = true;
  } catch (...) {
    out = "That did not work: RuntimeError('unknown failure')";
    failed = true;
  }
  try {
    agent::_trace_tool(name, args, out);
  } catch (const std::exception&) {
    // tracing never changes a result
  }
  return {text::cut(out, 1500), failed};
}

}  // namespace live
