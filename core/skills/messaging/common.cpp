#include <chrono>
#include <thread>

#include "base/print.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/calling/calling.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"

namespace messaging {

std::string _printed(const std::exception& e) {
  std::string d = print::describe(e);
  return d.substr(0, d.find(':')) + "(" + text::repr(e.what()) + ")";
}

void _pause(double seconds) {
  if (seconds <= 0) return;
  if (SLEEP_FN) return SLEEP_FN(seconds);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void _screen_wait(double seconds) {
  if (agent::SEND_WAIT.load()) _pause(seconds);
}

std::optional<ScoredContact> _phone_best(std::string_view name) {
  if (PHONE_BEST_FN) return PHONE_BEST_FN(name);
  std::vector<calling::Candidate> got = calling::_phone_contact_matches(name, 1);
  if (got.empty()) return std::nullopt;
  return ScoredContact{got[0].score, got[0].name};
}

nlohmann::ordered_json _target() { return app_control::_phone_target(""); }

std::string _serial_of(const nlohmann::ordered_json& target) {
  if (target.is_string()) return target.get<std::string>();
  if (target.is_array() && target.size() == 1 && target[0].is_string()) return target[0].get<std::string>();
  return "";
}

}  // namespace messaging

namespace messaging {

std::pair<std::optional<std::string>, std::optional<std::string>> _one_phone(
    const nlohmann::ordered_json& target, const std::string& what, std::function<std::string()> resume) {
  return app_control::_single_phone(target, what, std::move(resume));
}

}  // namespace messaging
