#pragma once
// The screen agents: one open-ended job on a phone or the PC, done one model-chosen action at a
// time. A task record carries the goal, the limits, the history and the planner, executor and
// scanner that drive it; one step loop shared by both agents plans, checks, executes and looks
// again; a task that needs the user pauses in the one pause record of the process and goes on
// with the user's next words.
//
// Everything runs on the caller's thread. Only the pause record is shared between threads, and
// it has a mutex of its own.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/json.h"
#include "base/regex.h"
#include "base/wall_clock.h"
#include "core/screen/scan.h"

namespace vision_agent {

using Plan = json;  // the planner's JSON object for one action
using screen::ScanElement;
using screen::ScreenScan;
using Element = std::optional<ScanElement>;
// (ok, note): whether an action was done, and a short reason in words.
using Result = std::pair<bool, std::string>;
// Prompt text -> the model's raw reply ("" when no model answered).
using Planner = std::function<std::string(const std::string& prompt)>;
using Scanner = std::function<ScreenScan()>;

// ---------------------------------------------------------------- seams
// Wall-clock seconds and pauses of the agents (tests put a clock and a recorder here).
void _real_sleep(double seconds);
inline std::function<double()> NOW_FN = wall_clock::now;
inline std::function<void(double)> SLEEP_FN = _real_sleep;
double _now();
void _sleep(double seconds);

// ---------------------------------------------------------------- executors
// Executors are told apart by what they offer.
struct Executor {
  virtual ~Executor() = default;
};
// The phone's seven actions, driven one by one by the loop.
struct PhoneActions : Executor {
  virtual Result open_app(const std::string& name) = 0;
  virtual Result open_url(const std::string& url) = 0;
  virtual Result press(const std::string& key) = 0;
  virtual Result swipe(const std::string& direction) = 0;
  virtual Result tap(double x, double y) = 0;
  virtual Result type(const std::string& text) = 0;
  virtual Result wait(const json& seconds) = 0;
};
// An executor that carries a whole planned step out itself.
struct StepExecutor : Executor {
  virtual Result execute(const ScreenScan& sc, const Plan& plan, const Element& el) = 0;
};
// An executor's own yes/no questions before a step ("" for none).
struct Confirmer {
  virtual ~Confirmer() = default;
  virtual std::string confirm_text(const std::string& goal, const ScreenScan& sc, const Plan& plan,
                                   const Element& el) = 0;
};

// ---------------------------------------------------------------- the task record
class TaskContext {
 public:
  explicit TaskContext(const std::string& goal, std::optional<std::string> serial = std::nullopt,
                       std::string target = "phone", const json& max_steps = 20, const json& max_seconds = 120.0);

  std::string goal;
  std::optional<std::string> serial;
  std::string target;
  long max_steps = 20;
  double max_seconds = 120.0;
  json history = json::array();
  double started = 0;
  int lock_waits = 0;
  std::string status = "running";
  std::string asked;
  std::optional<Plan> pending_plan;
  // The element the held step was asked about (null when it names none), and, when it is a Send
  // control, the chat that was in front: a yes sends only there.
  json pending_element;
  std::string asked_chat;
  std::string said;
  std::string message;
  Planner brain;
  std::shared_ptr<Executor> executor;
  Scanner scanner;
  // Kept by the step loop: successful taps on a Send control, and whether a send to a chat the
  // goal does not name was asked about.
  int sends = 0;
  bool send_ok = false;

  void add(const json& action, const json& result, const json& screen, bool changed);
  long steps_done() const;
  long steps_left() const;
  bool timed_out() const;
  double elapsed() const;
  std::string summary(int last = 6) const;
  json to_dict() const;
};
using Task = std::shared_ptr<TaskContext>;

// ---------------------------------------------------------------- planner
extern const char* const SYSTEM;
extern const char* const ACTIONS_HELP;
std::string _prompt(const TaskContext& ctx, const ScreenScan& scan);
std::optional<Plan> _parse(const std::optional<std::string>& raw);
Plan _ask_plan(const Planner& plan_fn, const TaskContext& ctx, const ScreenScan& scan);
std::string _plan_llm(const std::string& prompt);

// ---------------------------------------------------------------- safety checks
// Searched in an element's label text (its text, a blank, its resource id).
const re::Pattern& RISKY_RE();
const re::Pattern& SECRET_RE();
// Searched in the goal.
const re::Pattern& SEND_RE();
const re::Pattern& CALL_RE();
const re::Pattern& OPEN_CHAT_RE();
// Searched in the lower-cased tail of a resource id.
const re::Pattern& SEND_EL_RE();
// The id tails of a chat's title bar.
const std::vector<std::string>& TITLE_RIDS();
bool _is_secret_box(const ScanElement& el);
bool _is_risky(const ScanElement& el);
// The same test on a described thing ("the red Pay now button").
bool _is_risky_text(const std::string& what);
bool _needs_confirm(const std::string& goal, const ScanElement& el);
bool _is_send(const ScanElement& el);
std::string _chat_title(const ScreenScan& scan);
bool _name_in_goal(const std::string& goal, const std::string& title);
// A typed text that is a PIN: 4 to 8 digits the goal does not hold.
bool _is_pin_text(const std::string& text, const std::string& goal);

// ---------------------------------------------------------------- execution
Element _resolve(const ScreenScan& scan, const Plan& plan);
Result _execute(Executor& ex, const ScreenScan& scan, const Plan& plan, const Element& el,
                const std::string& goal = "");
std::string ex_confirm(const TaskContext& ctx, const ScreenScan& scan, const Plan& plan, const Element& el);
// Python's repr of an action value: 'drag', 5, None.
std::string _action_repr(const Plan& plan);

// ---------------------------------------------------------------- the step loop
inline constexpr double WAIT = 0.8;
// The settle time after an action; tests of the loop's flow may set it to 0.
inline double SETTLE = WAIT;
inline constexpr double PENDING_LIFE = 180.0;

struct Pending {
  Task ctx;
  std::optional<std::string> kind;
  double at = 0.0;
};
// A copy of the pause record.
Pending _pending();
void _set_pending(const Task& ctx, const std::string& kind);
void _clear_pending();
std::string _finish(TaskContext& ctx, const std::string& status, const std::string& msg);
// Pauses the task for a yes to `plan` on `element` (null for none) and returns the question.
std::string _hold(const Task& task, const Plan& plan, const json& element, const std::string& question);
std::string _loop(const Task& ctx, std::optional<ScreenScan> scan = std::nullopt);
ScreenScan _step(TaskContext& ctx, Executor& ex, const Scanner& sc, const ScreenScan& scan, const Plan& plan,
                 const Element& el);

// ---------------------------------------------------------------- start, takeover, pause, resume
// The one phone a task without a serial works on: the selected one (the device registry's phone
// target), else the only one connected; never a phone the user did not pick. No id comes with
// the sentence that says why.
std::pair<std::optional<std::string>, std::string> _task_phone();
// Whole answers to a pause: a no, a yes, "unlocked, go on"; and a new command begun instead.
const re::Pattern& NO_RE();
const re::Pattern& YES_RE();
const re::Pattern& DONE_RE();
const re::Pattern& COMMAND_RE();
std::string run_task(const std::string& goal, const std::optional<std::string>& serial = std::nullopt,
                     const json& max_steps = nullptr, const json& max_seconds = nullptr, Planner brain = nullptr,
                     std::shared_ptr<Executor> executor = nullptr, Scanner scanner = nullptr);
std::optional<std::string> fallback(const std::string& said, const std::optional<std::string>& serial,
                                    Planner brain = nullptr, std::shared_ptr<Executor> executor = nullptr,
                                    Scanner scanner = nullptr);
bool pending();
std::optional<std::string> pending_kind();
std::string cancel();
std::optional<std::string> resume(const std::string& said);

}  // namespace vision_agent

namespace action_executor {

using vision_agent::Result;

// The phone's actions on one phone (none: the phone the phone layer picks for no id).
class PhoneExecutor : public vision_agent::PhoneActions {
 public:
  explicit PhoneExecutor(std::optional<std::string> serial = std::nullopt) : serial(std::move(serial)) {}
  std::optional<std::string> serial;

  Result open_app(const std::string& name) override;
  Result open_url(const std::string& url) override;
  Result press(const std::string& key) override;
  Result swipe(const std::string& direction) override;
  Result tap(double x, double y) override;
  Result type(const std::string& text) override;
  Result wait(const json& seconds) override;

  Result _ok(const std::vector<std::pair<std::string, bool>>& done, const std::string& what) const;
  std::string _why() const;
};

// "https://" before an address without a scheme; "" for an empty one or a scheme other than
// http and https.
std::string _web_address(const std::string& url);
// The seconds of a "wait" step, 0 to 5.
double _wait_seconds(const json& seconds, double missing);

}  // namespace action_executor
