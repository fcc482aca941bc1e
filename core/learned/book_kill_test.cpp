// The routine book under kill -9: a child process teaches routine after routine and reports each
// save it was told is done; it is killed at random moments, and after every kill each reported
// save must still be on disk, in learned.json or its backup.
#include <chrono>
#include <map>
#include <random>
#include <string>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "base/json_io.h"
#include "core/learned/learned.h"
#include "core/learned/testing/book.h"

namespace learned {
namespace {

namespace fs = std::filesystem;

class BookUnderKill : public testing::BookTest {};

// A fixed set of routines keeps every save the same size; each save stamps its routine with a
// number that only grows.
constexpr int ROUTINES = 60;
std::string routine_name(long stamp) { return "routine " + std::to_string(stamp % ROUTINES); }

// Saves routine after routine from `stamp` on and writes each stamp to `out` once save() returned.
[[noreturn]] void teach_forever(const fs::path& book, long stamp, int out) {
  _use_file_for_tests(book);
  for (;; ++stamp) {
    (void)record(routine_name(stamp), "phone").step("tap", json{{"text", std::to_string(stamp)}}).save();
    std::string line = std::to_string(stamp) + "\n";
    if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
  }
}

// name -> the newest stamp that learned.json or its backup holds.
std::map<std::string, long> stamps_on_disk(const std::vector<fs::path>& files) {
  std::map<std::string, long> out;
  for (const fs::path& p : files) {
    auto v = json_io::read(p);
    if (!v || !v->is_object()) continue;
    for (const auto& [name, r] : v->items()) {
      const json& text = r["steps"][0]["find"]["text"];
      long s = text.is_string() ? std::stol(text.get<std::string>()) : -1;
      out[name] = std::max(out.count(name) ? out[name] : -1L, s);
    }
  }
  return out;
}

TEST_F(BookUnderKill, EveryAcknowledgedSaveSurvivesAKillAtAnyMoment) {
  std::map<std::string, long> acked;  // name -> newest acknowledged stamp
  json full = json::object();
  for (long stamp = 0; stamp < ROUTINES; ++stamp) {
    full[routine_name(stamp)] = {{"steps", json::array({{{"do", "tap"}, {"find", {{"text", std::to_string(stamp)}}}}})}};
    acked[routine_name(stamp)] = stamp;
  }
  store(full);
  long next = ROUTINES;
  std::mt19937 rng(std::random_device{}());
  for (int round = 0; round < 100; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      teach_forever(book_file(), next, fds[1]);
    }
    ::close(fds[1]);
    // A save or two, then a kill after a random spin.
    const int want = std::uniform_int_distribution<int>(1, 2)(rng);
    std::string buf;
    int seen = 0;
    auto take = [&](bool until_want) {
      char chunk[64];
      while (!until_want || seen < want) {
        ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
          if (chunk[i] != '\n') {
            buf += chunk[i];
            continue;
          }
          long stamp = std::stol(buf);
          buf.clear();
          acked[routine_name(stamp)] = stamp;
          next = stamp + 1;
          ++seen;
        }
      }
    };
    take(true);
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng));
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(pid, SIGKILL);
    take(false);  // saves acknowledged before the kill count too
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_GE(seen, want) << "the child stopped before it was killed, round " << round;

    std::map<std::string, long> kept = stamps_on_disk({book_file(), bak_file()});
    for (const auto& [name, stamp] : acked)
      ASSERT_GE(kept.count(name) ? kept[name] : -1L, stamp) << name << " lost at round " << round;
  }
  // And the book the program reads next holds the newest of each.
  _use_file_for_tests(book_file());
  auto g = _hold();
  ASSERT_EQ(_load().size(), static_cast<size_t>(ROUTINES));
}

}  // namespace
}  // namespace learned
