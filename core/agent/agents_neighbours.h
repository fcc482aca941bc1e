#pragma once
// What other subsystems call of the screen agents (one phone task for a goal, and one PC task),
// and what the screen agents learn of the program (the page's port).
//
// Each hook's stand-in does nothing and says so; the screen agents fill them from their
// registration entry:
//     agent::screen_agents::run_task.set(my_run_task);   // nullptr puts the stand-in back
#include "core/agent/loop_neighbours.h"

namespace agent::screen_agents {

// (goal, the phone's id or no value) -> the phone screen agent's sentence: its report, or the
// question it paused with.
inline Text _no_phone_agent(const Text&, const MaybeText&) {
  return "The phone screen agent is not there, sir -- I did nothing on the phone.";
}
inline Hook<Text(const Text&, const MaybeText&)> run_task{_no_phone_agent};

// (goal) -> the PC screen agent's sentence: its report, or the question it paused with.
inline Text _no_pc_agent(const Text&) { return "The PC screen agent is not there, sir -- I did nothing on the PC."; }
inline Hook<Text(const Text&)> pc_run{_no_pc_agent};

// The loopback port the assistant's own page is served on (0 while unknown): a browser window
// showing that address is the assistant's own window. The program's start-up fills it.
inline int _no_page_port() { return 0; }
inline Hook<int()> page_port{_no_page_port};

}  // namespace agent::screen_agents
