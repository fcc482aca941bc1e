// The contacts book per call: resolve and is_known over a 300-member contacts file with a few
// manual entries, as the router asks them once or more per utterance. The "fresh" figures read
// and fold the file on every call (what a call costs when the file just changed); the others
// reuse the parse while the file and the settings stay as they are.
// Run: build with -DVTX_BENCH=ON, then bench/contacts_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/contacts/contacts.h"
#include "settings/config.h"
#include "settings/paths.h"

namespace {

namespace fs = std::filesystem;

const char* const kFirst[] = {"Aarav", "Vivaan", "Aditya", "Vihaan", "Arjun", "Sai", "Reyansh",
                              "Ayaan", "Krishna", "Ishaan", "Ananya", "Diya", "Saanvi", "Aadhya",
                              "Kiara", "Myra", "Pari", "Riya", "Meena", "Tarun"};
const char* const kLast[] = {"Sharma", "Verma", "Gupta", "Iyer", "Nair", "Reddy", "Patel",
                             "Joshi", "Mehta", "Khanna", "Bhatt", "Chopra", "Das", "Kulkarni",
                             "Lomba"};

// The spoken forms: exact keys, misspellings, skeleton-only hits, misses and numbers.
const char* const kSpoken[] = {"Aarav Sharma", "arav sharmaa", "Diya Iyer", "Dia Ayer",
                               "meena khana", "Trun Lmba", "Kiyara Reddy", "gym wale bhaiya",
                               "Tar", "+91 98765 43210", "mummy", "Ishan", "Zzz Qqq", "Saanvi"};

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  static const fs::path dir = fs::temp_directory_path() / "vtx-contacts-bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "memory");
  ::setenv("VANTORIX_DATA", dir.c_str(), 1);
  std::ofstream(dir / "settings.json")
      << json{{"contacts", {{"mummy", "+919000000001"}, {"papa", "+919000000002"},
                            {"Office", "Office Desk"}}},
              {"kin", {{"mummy", "Mom Home"}}}}
             .dump();
  config::_reset_for_tests();
  json data = json::object();
  for (const char* f : kFirst)
    for (const char* l : kLast) {
      if (data.size() >= 300) break;
      std::string name = std::string(f) + " " + l;
      // Half spoken aliases, half contact names stored under themselves.
      if (data.size() % 2) data[std::string(f) + " " + l + " ji"] = name;
      else data[name] = name;
    }
  contacts::_save(data);
}

template <class F>
void per_call(benchmark::State& state, F f) {
  setup();
  std::vector<std::string> spoken(std::begin(kSpoken), std::end(kSpoken));
  for (auto _ : state)
    for (const std::string& s : spoken) benchmark::DoNotOptimize(f(s));
  state.counters["per_call"] = benchmark::Counter(
      static_cast<double>(spoken.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every call sees a changed file: our own save of the same map invalidates the reuse.
template <class F>
void fresh_call(benchmark::State& state, F f) {
  setup();
  json data = contacts::_load();
  std::vector<std::string> spoken(std::begin(kSpoken), std::end(kSpoken));
  for (auto _ : state) {
    for (const std::string& s : spoken) {
      state.PauseTiming();
      contacts::_save(data);
      state.ResumeTiming();
      benchmark::DoNotOptimize(f(s));
    }
  }
  state.counters["per_call"] = benchmark::Counter(
      static_cast<double>(spoken.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Resolve(benchmark::State& state) {
  per_call(state, [](const std::string& s) { return contacts::resolve(s); });
}
void BM_IsKnown(benchmark::State& state) {
  per_call(state, [](const std::string& s) { return contacts::is_known(s); });
}
void BM_ResolveFresh(benchmark::State& state) {
  fresh_call(state, [](const std::string& s) { return contacts::resolve(s); });
}
void BM_IsKnownFresh(benchmark::State& state) {
  fresh_call(state, [](const std::string& s) { return contacts::is_known(s); });
}
BENCHMARK(BM_Resolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsKnown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveFresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsKnownFresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
