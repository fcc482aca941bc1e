// Time per utterance of the spoken-command router: router::_fast_route over a corpus of commands
// (bench/router_corpus.txt), every skill and neighbour faked by a function that answers at once,
// the between-turn records reset outside the timed call. Prints the mean and the 99th
// percentile. Run: build with -DVTX_BENCH=ON (Release), then bench/router_bench [corpus] [rounds].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/tables/tools.h"
#include "core/pc/pc.h"
#include "core/router/router.h"
#include "bench/turn_records.h"

namespace {

struct Line {
  std::string text;
  enum { None, Offer, Videos, Contacts, WhatToSend, Confirm, Routine } before = None;
};

// The prefixes that put something up before the command, as the corpus file explains them.
constexpr std::pair<std::string_view, decltype(Line::None)> kBefore[] = {
    {"offer: ", Line::Offer},       {"videos: ", Line::Videos},      {"contacts: ", Line::Contacts},
    {"send: ", Line::WhatToSend},   {"confirm: ", Line::Confirm},    {"routine: ", Line::Routine},
};

// The commands of a corpus file; no value when the file cannot be read.
std::optional<std::vector<Line>> read_corpus(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<Line> out;
  std::string s;
  while (std::getline(in, s)) {
    if (s.empty() || s[0] == '#') continue;
    Line l;
    for (const auto& [prefix, before] : kBefore)
      if (s.rfind(prefix, 0) == 0) {
        l.before = before;
        s = s.substr(prefix.size());
        break;
      }
    l.text = s;
    out.push_back(l);
  }
  return out;
}

void reset(const Line& l, agent::ChoicesInMemory& offer) {
  bench::reset_turn_records();
  offer.clear();
  double now = agent::now_seconds();
  if (l.before == Line::Offer) {
    json rows = json::array({"Chrome", "Chromium", "Chrome Canary"});
    offer.set(agent::ChoicePending{"pcapp", rows, rows, now - 5});
  } else if (l.before == Line::Videos) {
    json vids = json::array();
    for (int i = 1; i <= 12; ++i) vids.push_back(json::array({"Video " + std::to_string(i), "id"}));
    agent::_last_yt.update(json{{"query", "lofi"}, {"vids", vids}, {"shown", 5}, {"at", now - 10}});
  } else if (l.before == Line::Contacts) {
    agent::_pending_contact.update(json{{"options", json::array({"Kavi", "Kavita", "Kavya Rao"})},
                                        {"at", now - 5},
                                        {"asked", "kavi ko message bhejo"}});
  } else if (l.before == Line::WhatToSend) {
    agent::_pending_send.update(json{{"contact", "Tanvi"}, {"at", now - 5}});
  } else if (l.before == Line::Confirm) {
    agent::_pending_confirm.update(json{{"message", "kal aata hoon"}, {"who", "Tanvi"}, {"at", now - 10}});
  } else if (l.before == Line::Routine) {
    agent::_pending_recipe.update(json{{"name", "send hi"},
                                       {"values", {{"kya", "hi"}}},
                                       {"options", json::array({"Asha", "Amit", "Arun"})},
                                       {"at", now - 10}});
  }
}

}  // namespace

int main(int argc, char** argv) {
  // An empty path (as a script passes an unset variable) means the corpus beside this program.
  std::string path = argc > 1 && argv[1][0] != '\0' ? argv[1] : VTX_ROUTER_CORPUS;
  int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  std::optional<std::vector<Line>> read = read_corpus(path);
  if (!read) {
    std::fprintf(stderr, "router_bench: cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<Line>& corpus = *read;
  if (corpus.empty()) {
    std::fprintf(stderr, "router_bench: no commands in %s\n", path.c_str());
    return 1;
  }

  // Skills answer at once; the PC's browser opens nothing.
  for (const agent::Tool& t : agent::TOOLS) {
    std::string sentence = t.name + " done.";
    agent::TOOLS.bind(t.name, [sentence](const json&) { return sentence; });
  }
  pc::OPEN_IN_BROWSER_FN = [](const std::string&, std::string_view) { return true; };
  pc::OPEN_IN_CHROME_FN = [](const std::string&) { return true; };
  auto offer = std::make_shared<agent::ChoicesInMemory>();
  agent::set_choices(offer);
  agent::SEND_WAIT = 0.0;

  // One untimed pass compiles every pattern.
  for (const Line& l : corpus) {
    reset(l, *offer);
    (void)router::_fast_route(l.text);
  }

  std::vector<double> us;
  us.reserve(corpus.size() * static_cast<size_t>(rounds));
  for (int r = 0; r < rounds; ++r)
    for (const Line& l : corpus) {
      reset(l, *offer);
      auto t0 = std::chrono::steady_clock::now();
      router::Reply out = router::_fast_route(l.text);
      auto t1 = std::chrono::steady_clock::now();
      asm volatile("" : : "r"(&out) : "memory");
      us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  double sum = 0;
  for (double v : us) sum += v;
  std::sort(us.begin(), us.end());
  double p99 = us[static_cast<size_t>(0.99 * static_cast<double>(us.size() - 1))];
  std::printf("router_bench: %zu commands x %d rounds: mean %.2f us, p50 %.2f us, p99 %.2f us (goal: mean <= 5, p99 <= 25)\n",
              corpus.size(), rounds, sum / static_cast<double>(us.size()), us[us.size() / 2], p99);
  return 0;
}
