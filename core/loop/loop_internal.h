#pragma once
// Pieces the agent loop's files share among themselves.
#include <atomic>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "base/regex.h"

namespace agent {

// The arguments of an Agent method as its trace call line shows them: the object first.
inline std::string shown_call(std::initializer_list<std::string> args) {
  std::string out = "(<Agent>";
  for (const std::string& a : args) out += ", " + a;
  return out + ")";
}

// The loop's clock and pauses (the test seams CLOCK_FN and SLEEP_FN when set).
double loop_now();
void loop_sleep(double seconds);
// VANTORIX_TEST holds a value.
bool test_mode();
// Takes the conversation subject from a model reply unless a tool ran this turn; never throws.
void remember_from_reply(const std::string& reply);

// Every pattern of the loop compiled (start-up work).
void warm_loop_patterns();
void warm_chain_patterns();

// A price, a rate per unit or a temperature.
const re::Pattern& MONEYISH_RE();

// The stop flag of the turn running on this thread, while a chain or the audio brain runs:
// tools are not started once it is raised.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>& flag);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;
  static bool raised();

 private:
  const std::atomic<bool>* prev_;
};

inline constexpr const char* STOPPED = "Stopped, sir.";

// One turn of a model conversation, as the model's API takes it.
inline nlohmann::ordered_json turn_of(const std::string& role, const std::string& text) {
  return {{"role", role}, {"parts", nlohmann::ordered_json::array({{{"text", text}}})}};
}

}  // namespace agent
