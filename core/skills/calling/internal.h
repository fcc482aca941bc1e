#pragma once
// What the files of this directory share among themselves.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace calling {

// ---- the parked AI-call goal and the dial it belongs to
// A goal starts only on the dial its own ai_call made, directly or through the number question,
// the contact offer or the phone question that call opened. Each of those carries the goal's id
// (a field "goal" in the record, a capture in the resume), and the thread that dials on its
// behalf holds it in a DialFor for the length of the dial.
namespace goal {
// The goal id of the dial this thread is making, or "".
const std::string& current();
class DialFor {
 public:
  explicit DialFor(std::string id);
  ~DialFor();
  DialFor(const DialFor&) = delete;
  DialFor& operator=(const DialFor&) = delete;

 private:
  std::string saved_;
};
// After a dial went through on `serial`: starts the AI-held call when the dial carries the armed
// goal (and returns the sentence to add), disarms a goal that another dial overtook.
std::string after_dial(const std::string& name, const std::string& serial);
// A no to the question that carried the goal `id` disarms it.
void drop(const std::string& id);
}  // namespace goal

// ---- one phone for an action that cannot run on several
// (device id, which-phone question); neither when no phone is connected. `resume` redoes the
// action once the user picked a phone.
std::pair<std::optional<std::string>, std::optional<std::string>> one_phone(
    const nlohmann::ordered_json& target, const std::string& what, std::function<std::string()> resume);

// ---- the phone's screen
void _pause(double seconds);
// The pause of the screen flows: SEND_WAIT seconds while it is not zero.
void _screen_wait();

// Digits 0-9 of a text, everything else dropped.
std::string _ascii_digits(std::string_view s);

}  // namespace calling
