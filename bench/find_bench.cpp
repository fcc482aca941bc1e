// Time per utterance of the find skills' recognisers, which the router tries on most utterances:
// _contact_ask, _find_question (rules only: VANTORIX_TEST is set here) and the explicit
// screen-agent command pattern, over the router's corpus (bench/router_corpus.txt). Then the
// router as a whole, side by side: once with those hooks' stand-ins and once with the find
// skills' own recognisers in them, every tool answering at once. Prints mean and p99 of each.
// Run: build with -DVTX_BENCH=ON (Release), then bench/find_bench [corpus] [rounds].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/tables/tools.h"
#include "core/agent/wiring.h"
#include "core/pc/pc.h"
#include "core/router/router.h"
#include "core/router/rules.h"
#include "bench/turn_records.h"
#include "core/skills/find/find.h"
#include "core/skills/find/wire.h"

namespace {

// The corpus's commands; a leading "<state>: " (what stood open before the command) is dropped.
std::vector<std::string> commands(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string s; std::getline(in, s);) {
    if (s.empty() || s[0] == '#') continue;
    auto colon = s.find(": ");
    if (colon != std::string::npos && colon < 10 && s.find(' ') > colon) s = s.substr(colon + 2);
    out.push_back(s);
  }
  return out;
}

struct Figure {
  double mean = 0, p99 = 0;
};

Figure time_each(const std::vector<std::string>& corpus, int rounds, const std::function<void(const std::string&)>& fn,
                 const std::function<void()>& before = nullptr) {
  for (const std::string& c : corpus) fn(c);  // compiles every pattern untimed
  std::vector<double> us;
  for (int r = 0; r < rounds; ++r)
    for (const std::string& c : corpus) {
      if (before) before();
      auto t0 = std::chrono::steady_clock::now();
      fn(c);
      auto t1 = std::chrono::steady_clock::now();
      us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  double sum = 0;
  for (double v : us) sum += v;
  std::sort(us.begin(), us.end());
  return {sum / static_cast<double>(us.size()), us[static_cast<size_t>(0.99 * static_cast<double>(us.size() - 1))]};
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 && argv[1][0] != '\0' ? argv[1] : VTX_ROUTER_CORPUS;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  std::vector<std::string> corpus = commands(path);
  if (corpus.empty()) {
    std::fprintf(stderr, "find_bench: no commands in %s\n", path.c_str());
    return 1;
  }
  ::setenv("VANTORIX_TEST", "1", 1);
  volatile size_t sink = 0;

  Figure rec = time_each(corpus, rounds, [&](const std::string& c) {
    sink = sink + finding::_contact_ask(c).has_value() + finding::_find_question(c).has_value() +
           router::VISION_CMD_RE().match(c).has_value();
  });
  std::printf("find_bench: %zu commands x %d rounds: recognisers mean %.2f us, p99 %.2f us\n", corpus.size(), rounds,
              rec.mean, rec.p99);

  auto offer = std::make_shared<agent::ChoicesInMemory>();
  agent::set_choices(offer);
  agent::SEND_WAIT = 0.0;
  pc::OPEN_IN_BROWSER_FN = [](const std::string&, std::string_view) { return true; };
  pc::OPEN_IN_CHROME_FN = [](const std::string&) { return true; };
  auto fake_tools = [] {
    for (const agent::Tool& t : agent::TOOLS) {
      std::string sentence = t.name + " done.";
      agent::TOOLS.bind(t.name, [sentence](const json&) { return sentence; });
    }
  };
  auto route = [&](const std::string& c) {
    router::Reply out = router::_fast_route(c);
    sink = sink + out.has_value();
  };
  auto before = [&] {
    bench::reset_turn_records();
    offer->clear();
  };
  fake_tools();
  Figure bare = time_each(corpus, rounds, route, before);
  wiring::Registry r;
  finding::wire(r);  // the recognisers in the router's hooks
  fake_tools();
  Figure full = time_each(corpus, rounds, route, before);
  std::printf("find_bench: router with stand-ins mean %.2f us, p99 %.2f us; with the find recognisers mean %.2f us, "
              "p99 %.2f us; ratio of means %.2f (goal: router mean <= 10 us)\n",
              bare.mean, bare.p99, full.mean, full.p99, full.mean / bare.mean);
  return 0;
}
