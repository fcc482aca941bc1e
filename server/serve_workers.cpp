#include "server/serve_workers.h"

#include "platform/scheduling.h"

namespace server {
namespace {

// After a watch the scheduler cut short, how long a worker sleeps at once instead.
constexpr std::chrono::milliseconds GIVE_WAY{200};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

thread_local Workers* Workers::current_ = nullptr;

Workers::~Workers() { join(); }

void Workers::post(std::function<void()> task) {
  std::vector<std::thread> ended;
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (closing_) return;
    queue_.push_back(std::move(task));
    queued_.store(true, std::memory_order_release);
    if (watching_ > claimed_) {
      ++claimed_;
    } else if (sleeping_ > waking_) {
      ++waking_;
      wake = true;
    } else if (queue_.size() > waking_ + starting_ && live_ < max_) {
      // Only for a task that no worker on its way will take.
      ++live_;
      ++starting_;
      threads_.emplace_back([this] { work(); });
    }
    ended.swap(ended_);
  }
  if (wake) cv_.notify_one();
  for (auto& t : ended) t.join();
}

void Workers::join() {
  std::unique_lock<std::mutex> g(mu_);
  closing_ = true;
  queued_.store(true, std::memory_order_release);
  cv_.notify_all();
  const unsigned self = current_ == this ? 1 : 0;
  gone_.wait(g, [&] { return live_ == self; });
  std::vector<std::thread> all;
  all.swap(ended_);
  for (auto& t : threads_) all.push_back(std::move(t));
  threads_.clear();
  g.unlock();
  for (auto& t : all) {
    if (t.get_id() == std::this_thread::get_id()) t.detach();
    else if (t.joinable()) t.join();
  }
}

bool Workers::watch(std::unique_lock<std::mutex>& g, std::chrono::steady_clock::time_point& polite_until) {
  using clock = std::chrono::steady_clock;
  ++watching_;
  g.unlock();
  const long preempted = platform::this_thread_preemptions();
  const clock::time_point end = clock::now() + poll_for_;
  bool came = false;
  while (!(came = queued_.load(std::memory_order_acquire))) {
    relax();
    if (clock::now() >= end) break;
  }
  // Only a watch that found nothing asks the scheduler: the one with a task is on its way.
  if (!came && platform::this_thread_preemptions() != preempted) polite_until = clock::now() + GIVE_WAY;
  g.lock();
  --watching_;
  claimed_ = 0;
  return came;
}

void Workers::work() {
  current_ = this;
  std::unique_lock<std::mutex> g(mu_);
  --starting_;
  std::chrono::steady_clock::time_point polite_until{};
  bool after_task = false;
  for (;;) {
    if (!queue_.empty()) {
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(!queue_.empty() || closing_, std::memory_order_release);
      g.unlock();
      task();
      task = nullptr;
      g.lock();
      after_task = true;
      continue;
    }
    if (closing_) break;
    if (after_task && watching_ == 0 && poll_for_.count() > 0 && std::chrono::steady_clock::now() >= polite_until) {
      after_task = false;
      watch(g, polite_until);
      continue;
    }
    after_task = false;
    ++sleeping_;
    bool woken = cv_.wait_for(g, IDLE_END, [this] { return waking_ > 0 || closing_; });
    --sleeping_;
    if (waking_ > 0) --waking_;
    if (!woken && queue_.empty()) break;
  }
  --live_;
  // The thread's own handle goes to those that the next post() (or join()) joins.
  for (auto it = threads_.begin(); it != threads_.end(); ++it)
    if (it->get_id() == std::this_thread::get_id()) {
      ended_.push_back(std::move(*it));
      threads_.erase(it);
      break;
    }
  gone_.notify_all();
}
}  // namespace server
