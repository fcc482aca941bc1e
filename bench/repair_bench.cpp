// Time per utterance of heard-speech repair: _repair_heard then is_complete_command over Hinglish
// commands with clipped and glued app names, once with commands aimed at the PC and once at a
// phone whose 300 contacts and a 40-entry contacts book feed the known-word tests. Prints the
// mean and the 99th percentile in microseconds. Run: build with -DVTX_BENCH=ON (Release), then
// bench/repair_bench [rounds].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/agent/calling_face.h"
#include "core/agent/neighbours.h"
#include "core/agent/wiring.h"
#include "core/repair/repair.h"
#include "core/repair/wire.h"

namespace {

const std::vector<std::string> CORPUS = {
    "OpenWhatsap",
    "whats app kholo",
    "vats ap kholo bhai",
    "youtub kholo",
    "open youtub",
    "OpenYoutube",
    "OKGoogle",
    "flipcart pe shoes dikhao",
    "calculater kholo",
    "instagrm open karo",
    "PlaySongNow",
    "spotifi pe gaana laga",
    "papako call karo",
    "mummyko message karo ki khana ready hai",
    "papa ko message karha hai!",
    "rahul ko hai bhej do",
    "Nalvokohai",
    "karhello bol do",
    "call 9 8 7 6 5 4 3 2 1 0",
    "12 3 4 5 pe call karo",
    "  Tree. ",
    "fiv",
    "redmi not 12 ka price batao",
    "iphone promax search karo",
    "himachil trip ke liye hotels",
    "serch weather today",
    "bro tarch songs",
    "and open youtube",
    "lik a note about meeting",
    "send haaai",
    "Haan ji.",
    "second one",
    "teen",
    "number 2",
    "scroll down",
    "thoda upar karo",
    "call cut karo",
    "next song",
    "chrome band karo",
    "okay close the youtube app",
    "open my notes",
    "phone pe focus karo",
    "netflx kholo",
    "telegrm pe message bhejo",
    "amazn pe iphone search karo",
    "whatsapp pe rahul ko hello bhejo",
    "vantorix hinglish mein baat karo",
    "zorvik plamth quedrin",
    "mujhe aaj ka weather batao",
    "youtube pe arijit singh ke gaane chalao",
};

struct Figures {
  double mean = 0, p99 = 0;
};

Figures run(int rounds) {
  std::vector<double> us;
  us.reserve(CORPUS.size() * rounds);
  volatile size_t sink = 0;
  for (int r = 0; r < rounds; ++r)
    for (const std::string& u : CORPUS) {
      auto t0 = std::chrono::steady_clock::now();
      std::string fixed = repair::_repair_heard(u);
      bool done = repair::is_complete_command(u);
      auto t1 = std::chrono::steady_clock::now();
      sink = sink + fixed.size() + done;
      us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  std::sort(us.begin(), us.end());
  Figures f;
  for (double x : us) f.mean += x;
  f.mean /= static_cast<double>(us.size());
  f.p99 = us[std::min(us.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(us.size())))];
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  wiring::Registry registry;
  repair::wire(registry);

  std::string target = "pc";
  agent::TARGET_DEV_FN = [&] { return target; };
  std::vector<std::pair<std::string, std::string>> phone;
  for (int i = 0; i < 300; ++i) phone.emplace_back("Contact " + std::to_string(i) + " Sharmavala", "+9198765" + std::to_string(10000 + i));
  phone.emplace_back("Rahul Verma", "+919811111111");
  seams::Scoped<seams::Calling> calling(seams::calling);
  calling->phone_contacts = [&](bool) { return phone; };
  auto book = std::make_shared<agent::BookInMemory>();
  for (int i = 0; i < 40; ++i) book->add("Friend" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i), "Friend " + std::to_string(i));
  book->add_kin("papa", "Office Desk");
  agent::set_contacts(book);

  (void)run(5);  // patterns compiled, tables built
  Figures pc = run(rounds);
  target = "phone";
  Figures ph = run(rounds);
  std::printf("repair_bench: %zu utterances x %d rounds\n", CORPUS.size(), rounds);
  std::printf("  aimed at the PC:    mean %.1f us, p99 %.1f us per utterance\n", pc.mean, pc.p99);
  std::printf("  aimed at the phone: mean %.1f us, p99 %.1f us per utterance (300 phone contacts)\n", ph.mean, ph.p99);
  return 0;
}
