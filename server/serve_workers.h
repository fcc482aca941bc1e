#pragma once
// The server's worker pool (internal to server/serve*.cpp).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

// The worker pool for the pool handlers. Threads start when work finds none free, up to a
// maximum, and one that has had nothing to do for a while ends, so an idle program keeps few.
// A task goes to a sleeping worker with one wake-up. After a task one worker at a time watches
// the queue for `poll_for` before it sleeps, as a loop does: a client's next request usually
// comes within that moment, and waking a sleeping thread took a fifth of a routed command's
// time. A worker the scheduler took off its core while watching sleeps at once for a while, so
// on a busy machine the cores go to threads with work to do.
class Workers {
 public:
  explicit Workers(unsigned max_threads, std::chrono::microseconds poll_for = {})
      : max_(max_threads ? max_threads : 1), poll_for_(poll_for) {}
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void post(std::function<void()> task);
  // Runs what is queued, then ends the workers (safe to call twice, and from a worker).
  void join();

 private:
  // How long a worker with nothing to do stays for the next task.
  static constexpr std::chrono::seconds IDLE_END{30};

  void work();
  // Unlocked: watches the queue for a moment; whether a task came.
  bool watch(std::unique_lock<std::mutex>& g, std::chrono::steady_clock::time_point& polite_until);

  static thread_local Workers* current_;
  const unsigned max_;
  const std::chrono::microseconds poll_for_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable gone_;
  std::deque<std::function<void()>> queue_;
  unsigned live_ = 0;
  unsigned sleeping_ = 0;
  unsigned waking_ = 0;    // woken, not yet running
  unsigned starting_ = 0;  // started, not yet running
  unsigned watching_ = 0;  // watching the queue: at most one
  unsigned claimed_ = 0;   // tasks a watcher will take
  std::atomic<bool> queued_{false};  // the queue has a task or the pool closes: for the watcher
  bool closing_ = false;
  std::list<std::thread> threads_;
  std::vector<std::thread> ended_;
};

}  // namespace server
