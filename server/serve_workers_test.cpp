// The worker pool's hand-over: a worker that watches the queue after its task must neither lose
// a task posted meanwhile nor hold the pool open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "server/serve_workers.h"

namespace {

using namespace std::chrono_literals;

// Counts finished tasks; waits for a number of them with a deadline, so a lost task fails
// instead of hanging.
struct Done {
  std::mutex mu;
  std::condition_variable cv;
  int n = 0;
  void one() {
    std::lock_guard<std::mutex> g(mu);
    ++n;
    cv.notify_all();
  }
  bool reach(int want) {
    std::unique_lock<std::mutex> g(mu);
    return cv.wait_for(g, 20s, [&] { return n >= want; });
  }
};

TEST(Workers, EveryTaskRunsWhateverTheWatchingWorkerIsDoing) {
  struct Case {
    const char* name;
    std::chrono::microseconds poll;
    unsigned threads;
  };
  const Case cases[] = {{"no watch", 0us, 4}, {"short watch", 50us, 4}, {"long watch", 200ms, 4}, {"one worker", 200ms, 1}};
  for (const Case& c : cases) {
    server::Workers pool(c.threads, c.poll);
    Done done;
    int posted = 0;
    // Rounds of one, then several at once from several threads: the first finds the watcher,
    // the rest a sleeping, a busy or a new worker.
    for (int round = 0; round < 200; ++round) {
      const int burst = 1 + round % 4;
      std::vector<std::thread> posters;
      for (int i = 0; i < burst; ++i) posters.emplace_back([&] { pool.post([&] { done.one(); }); });
      for (auto& t : posters) t.join();
      posted += burst;
      ASSERT_TRUE(done.reach(posted)) << c.name << ": round " << round << ", " << done.n << " of " << posted << " ran";
    }
    pool.join();
  }
}

TEST(Workers, JoinEndsAWatchAtOnceAndRunsWhatIsQueued) {
  server::Workers pool(2, 30s);
  Done done;
  pool.post([&] { done.one(); });
  ASSERT_TRUE(done.reach(1));
  // The worker now watches for 30 s.
  std::atomic<bool> second{false};
  pool.post([&] { second = true; });
  const auto t0 = std::chrono::steady_clock::now();
  pool.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
  EXPECT_TRUE(second.load());
}

}  // namespace
