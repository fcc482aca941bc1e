// Small pieces the calling skills need from neighbours that do not have them yet, and the pauses
// of the phone screen flows.
#include <algorithm>
#include <chrono>
#include <thread>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/tables/vocab.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/internal.h"

namespace calling {

std::string _ascii_digits(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

void _pause(double seconds) {
  if (seconds <= 0) return;
  if (SLEEP_FN) return SLEEP_FN(seconds);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void _screen_wait() {
  double w = agent::SEND_WAIT.load();
  if (w) _pause(w);
}

}  // namespace calling
