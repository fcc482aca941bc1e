// Phone-contact matching per spoken name, as a call by name runs it: _phone_sure_pick, then
// _phone_matches_for, over the phone's kept 2,000-contact list (each matcher call gets a copy of
// the list, as the phone layer's cache hands it out) with a small contacts book and family words.
// Run: build with -DVTX_BENCH=ON, then bench/calling_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/contacts/contacts.h"
#include "core/skills/calling/calling.h"
#include "settings/config.h"

namespace {

namespace fs = std::filesystem;

const char* const kFirst[] = {"Aarav", "Vivaan", "Aditya", "Vihaan", "Arjun", "Sai", "Reyansh", "Ayaan",
                              "Krishna", "Ishaan", "Ananya", "Diya", "Saanvi", "Aadhya", "Kiara", "Myra",
                              "Pari", "Riya", "Meena", "Tarun", "Deepak", "Karan", "Kiran", "Mohit",
                              "Gaurav", "Shekhar", "Raju", "Sonu", "Pooja", "Neha", "Rahul", "Amit",
                              "Sunil", "Anil", "Vikas", "Rohit", "Sachin", "Manoj", "Suresh", "Ramesh"};
const char* const kLast[] = {"Sharma", "Verma", "Gupta", "Iyer", "Nair", "Reddy", "Patel", "Joshi", "Mehta",
                             "Khanna", "Bhatt", "Chopra", "Das", "Kulkarni", "Lomba", "Singh", "Yadav",
                             "Mishra", "Pandey", "Rao", "Gym", "Office", "Home", "Shop", "(Work)", "Jr.",
                             "Bhai", "Ji", "Sir", "Uncle", "Aunty", "Dr.", "Plumber", "Driver", "Tailor",
                             "Dhobi", "Doodhwala", "Electrician", "Mama", "Chacha", "Tau", "Bua", "Didi",
                             "Bhaiya", "Kaka", "Nana", "Dada", "Mausi", "Friend", "College"};

const char* const kSpoken[] = {"deepak sharma", "dipak", "kiran", "tarun gym", "Mohat", "gaurab",
                               "papa", "mummy", "raju bhai", "98765 43210", "zzyzx", "Meena (Work)"};

std::vector<calling::PhoneContact> contacts_2000() {
  std::vector<calling::PhoneContact> out;
  long n = 9800000000;
  for (const char* f : kFirst)
    for (const char* l : kLast) out.emplace_back(std::string(f) + " " + l, "+91" + std::to_string(n++));
  return out;
}

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  static const fs::path dir = fs::temp_directory_path() / "vtx-calling-bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "memory");
  ::setenv("VANTORIX_DATA", dir.c_str(), 1);
  std::ofstream(dir / "settings.json")
      << json{{"contacts", {{"office", "Amit Office"}}}, {"kin", {{"papa", "Ramesh Home"}, {"mummy", "Pooja Home"}}}}.dump();
  config::_reset_for_tests();
  contacts::_save(json{{"chintu", "Rahul Sharma"}, {"dk", "Deepak Sharma"}});
  static const std::vector<calling::PhoneContact> list = contacts_2000();
  calling::PHONE_CONTACTS_FN = [](bool) { return list; };
}

void BM_CallByName(benchmark::State& state) {
  setup();
  const std::string spoken = kSpoken[state.range(0)];
  for (auto _ : state) {
    auto pick = calling::_phone_sure_pick(spoken, contacts::kin(spoken));
    if (!pick) benchmark::DoNotOptimize(calling::_phone_matches_for(spoken));
    benchmark::DoNotOptimize(pick);
  }
  state.SetLabel(spoken);
}
BENCHMARK(BM_CallByName)->DenseRange(0, std::size(kSpoken) - 1)->Unit(benchmark::kMillisecond);

// The whole set of spoken names, one after the other: the mean per name.
void BM_CallByNameMix(benchmark::State& state) {
  setup();
  for (auto _ : state)
    for (const char* s : kSpoken) {
      auto pick = calling::_phone_sure_pick(s, contacts::kin(s));
      if (!pick) benchmark::DoNotOptimize(calling::_phone_matches_for(s));
    }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(std::size(kSpoken)));
}
BENCHMARK(BM_CallByNameMix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
