// One cycle of the PC screen agent's own work, with the model and the waits faked: the scan of
// a window whose accessibility tree holds 400 controls (160 elements kept), the planner prompt,
// and the parse of a 2 KB reply with prose and nested objects before the plan. Prints the mean
// and the 99th percentile in microseconds per cycle (aim: under 2 ms, so the model's time is the
// whole wait). Run: build with -DVTX_BENCH=ON (Release), then bench/agent_step [cycles].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/agents/agents.h"
#include "core/agents/pc_agent.h"
#include "core/screen/screen.h"
#include "platform/accessibility.h"
#include "platform/fake/accessibility_fake.h"
#include "platform/fake/desktop_fake.h"

namespace {

// About 2 KB: prose, an object without an action that holds one, and braces inside strings.
std::string model_reply() {
  std::string prose;
  while (prose.size() < 1500)
    prose += "Looking at the window, the search box {e0} is empty and the list below shows results. ";
  return prose + "\n```json\n{\"thought\": {\"seen\": [\"e1\", \"e2\"], \"note\": \"a } inside {\"}, \"step\": "
                 "{\"action\": \"type\", \"id\": \"e0\", \"text\": \"wireless mouse\", \"enter\": true}}\n```\n"
                 "That should start the search.";
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  auto desk = std::make_shared<platform::FakeDesktop>();
  auto tree = std::make_shared<platform::FakeAccessibility>();
  platform::set_desktop(desk);
  platform::set_accessibility(tree);
  setenv("PC_CDP_PORT", "1", 1);
  desk->set_foreground(desk->add("Products - Inventory"));
  for (int i = 0; i < 20; ++i) desk->add("Window " + std::to_string(i));
  auto win = tree->add("Products - Inventory");
  const int types[] = {platform::ctl::button, platform::ctl::edit, platform::ctl::text, platform::ctl::list_item};
  for (int i = 0; i < 400; ++i)
    win->add("Item number " + std::to_string(i) + " with a label of some length", types[i % 4], i, i, i + 40, i + 20);
  vision_agent::SLEEP_FN = [](double) {};
  const std::string reply = model_reply();
  vision_agent::Planner planner = [&](const std::string&) { return reply; };
  vision_agent::TaskContext ctx("find a wireless mouse under 500 rupees", std::nullopt, "pc", 15, 150.0);
  for (int i = 0; i < 6; ++i) ctx.add({{"action", "click"}, {"id", "e" + std::to_string(i)}}, "ok", "app", true);

  std::vector<double> us;
  us.reserve(cycles);
  size_t kept = 0;
  std::string action;
  for (int n = 0; n < cycles + 50; ++n) {
    auto t0 = std::chrono::steady_clock::now();
    vision_agent::ScreenScan sc = pc_agent::scan();
    vision_agent::Plan plan = vision_agent::_ask_plan(planner, ctx, sc);
    kept = sc["elements"].size();
    action = plan.value("action", "");
    auto t1 = std::chrono::steady_clock::now();
    if (n >= 50) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(us.begin(), us.end());
  double mean = 0;
  for (double v : us) mean += v;
  mean /= us.size();
  double p99 = us[std::min(us.size() - 1, static_cast<size_t>(us.size() * 0.99))];
  std::printf("agent_step: %d cycles, 400 items -> %zu elements, plan '%s'; mean %.1f us, p99 %.1f us per cycle "
              "(aim: under 2000)\n",
              cycles, kept, action.c_str(), mean, p99);
  platform::set_desktop(nullptr);
  platform::set_accessibility(nullptr);
  return 0;
}
