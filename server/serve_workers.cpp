#include "server/serve_workers.h"

namespace server {

thread_local Workers* Workers::current_ = nullptr;

Workers::~Workers() { join(); }

void Workers::post(std::function<void()> task) {
  std::vector<std::thread> ended;
  bool wake = false;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (closing_) return;
    queue_.push_back(std::move(task));
    if (sleeping_ > waking_) {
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

void Workers::work() {
  current_ = this;
  std::unique_lock<std::mutex> g(mu_);
  --starting_;
  for (;;) {
    if (!queue_.empty()) {
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      g.unlock();
      task();
      task = nullptr;
      g.lock();
      continue;
    }
    if (closing_) break;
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
