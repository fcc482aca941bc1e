// The name-was-said check per call on its last-contact path: the recipient is the last person
// messaged, the utterance names nobody ("usko bolo ..."), so every other word and word pair is
// looked up in the contacts book and among 2,000 phone contacts. Beside it, the same check for a
// name said outright (settled by the word test), measured in the same run; the ratio of the two
// is the figure to compare. Prints mean and p99 in microseconds.
// Run: build with -DVTX_BENCH=ON (Release), then bench/messaging_bench [rounds].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/agent/frame.h"
#include "core/contacts/contacts.h"
#include "core/skills/calling/calling.h"
#include "core/skills/messaging/messaging.h"
#include "settings/config.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kFirst[] = {"Aarav", "Vivaan", "Aditya", "Vihaan", "Arjun",  "Sai",    "Reyansh", "Ayaan",
                              "Krishna", "Ishaan", "Ananya", "Diya",  "Saanvi", "Aadhya", "Kiara",   "Myra",
                              "Pari",  "Riya",   "Meena",  "Tarun", "Bunty",  "Pinky",  "Rohit",   "Sneha",
                              "Kavya", "Manish", "Neha",   "Pooja", "Rakesh", "Suresh", "Vikram",  "Yash",
                              "Zoya",  "Farhan", "Gaurav", "Harsh", "Imran",  "Jatin",  "Kunal",   "Lalit"};
const char* const kLast[] = {"Sharma", "Verma",  "Gupta", "Iyer",   "Nair",  "Reddy", "Patel",   "Joshi",  "Mehta",
                             "Khanna", "Bhatt",  "Chopra", "Das",   "Kulkarni", "Lomba", "Singh", "Yadav", "Mishra",
                             "Pandey", "Saxena", "Tiwari", "Dubey", "Rao",   "Menon", "Pillai", "Shah", "Jain",
                             "Agarwal", "Bansal", "Goel", "Kapoor", "Malhotra", "Sethi", "Arora", "Bedi", "Dutta",
                             "Ghosh", "Bose", "Sen", "Roy", "Paul", "Naik", "Kamat", "Shetty", "Hegde", "Gowda",
                             "Rathore", "Chauhan", "Thakur", "Rana"};

const char* const kSaid[] = {"usko bolo main aa raha hoon thodi der mein", "usko bolo kal subah meeting hai office mein",
                             "use bolo khana ready hai jaldi aao", "isko bolo ki parcel aa gaya hai",
                             "usko message karo happy birthday bhai"};

void setup() {
  static const fs::path dir = fs::temp_directory_path() / "vtx-messaging-bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "memory");
  ::setenv("VANTORIX_DATA", dir.c_str(), 1);
  std::ofstream(dir / "settings.json") << R"({"contacts": {"Office": "Office Desk"}})";
  config::_reset_for_tests();
  std::vector<calling::PhoneContact> rows;
  for (const char* l : kLast)
    for (const char* f : kFirst) rows.emplace_back(std::string(f) + " " + l, "+9198" + std::to_string(10000000 + rows.size()));
  rows.resize(2000);
  calling::PHONE_CONTACTS_FN = [rows](bool) { return rows; };
  agent::_last_contact.set("name", "Tinku");
}

struct Figure {
  double mean = 0, p99 = 0;
};

// `outright`: the name is said at the start of each utterance instead of "usko".
Figure time(bool outright, int rounds, int& passed) {
  std::vector<double> us;
  for (int r = 0; r < rounds; ++r)
    for (const char* said : kSaid) {
      std::string s = outright ? "tinku " + std::string(said) : said;
      auto t0 = Clock::now();
      bool ok = messaging::_name_from_user_core("Tinku", s);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      passed += ok;
    }
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  return {sum / us.size(), us[std::min(us.size() - 1, static_cast<size_t>(us.size() * 0.99))]};
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  setup();
  int warm = 0, ok_last = 0, ok_said = 0;
  time(false, 1, warm);  // warm the patterns and the file cache
  Figure last = time(false, rounds, ok_last);
  Figure said = time(true, rounds, ok_said);
  int calls = rounds * static_cast<int>(std::size(kSaid));
  // Two of the utterances hold a word that does name someone ("office" in the book, "khana"
  // sounding like the Khannas), so they fail as they should.
  std::printf("last-contact path, 2000 phone contacts: mean %.1f us  p99 %.1f us  (%d calls, %d passed)\n", last.mean,
              last.p99, calls, ok_last);
  std::printf("name said outright:                     mean %.1f us  p99 %.1f us  (%d calls, %d passed)\n", said.mean,
              said.p99, calls, ok_said);
  std::printf("ratio last-contact / said: %.0f\n", last.mean / std::max(said.mean, 1e-9));
  return 0;
}
