#pragma once
// Call screens as a phone's UI dump prints them, for the fake ADB tool: an outgoing call, the
// same call with its timer running, a home screen with a clock widget, a bare home screen.
// Each row is 100 pixels high, 200 apart, from y 100: the n-th row's centre is (200, 150 + 200n).
#include <string>
#include <utility>
#include <vector>

namespace ai_call::testing {

// (text, content-desc) rows.
using Rows = std::vector<std::pair<std::string, std::string>>;

inline std::string dump(const Rows& rows) {
  std::string x = "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?><hierarchy rotation=\"0\">";
  int top = 100;
  for (const auto& [text, desc] : rows) {
    x += "<node text=\"" + text + "\" content-desc=\"" + desc + "\" class=\"android.widget.TextView\" bounds=\"[100," +
         std::to_string(top) + "][300," + std::to_string(top + 100) + "]\"/>";
    top += 200;
  }
  return x + "</hierarchy>UI hierchary dumped to: /dev/tty\n";
}

// The call screen with "Calling…" or a timer in its second row; Speaker is the third row.
inline std::string call_screen(const std::string& second, const std::string& who = "Meera") {
  return dump({{who, ""}, {second, ""}, {"Speaker", ""}, {"Mute", ""}, {"Keypad", ""}, {"", "End call"}});
}
inline constexpr const char* SPEAKER_TAP = "input tap 200 550";

inline std::string home_with_clock(const std::string& clock = "10:45") {
  return dump({{clock, ""}, {"Calendar", ""}, {"Phone", ""}});
}
inline std::string bare_home() { return dump({{"Phone", ""}, {"Camera", ""}}); }

}  // namespace ai_call::testing
