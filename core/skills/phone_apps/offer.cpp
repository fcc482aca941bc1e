// A missing app: the installed apps that come close, offered as a numbered choice.
#include <algorithm>

#include <fmt/printf.h>

#include "base/similarity.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

Words _phone_app_options(const std::optional<std::string>& name, int n) {
  std::string flat = _flat(name.value_or(""));
  if (text::len(flat) < 3) return {};
  std::vector<std::pair<double, std::string>> pairs;
  for (const std::string& pkg : seams::phone_apps->phone_packages()) {
    std::string label = _pkg_label(pkg);
    for (const std::string& nm : _pkg_names(pkg)) {
      if (text::len(nm) < 4) continue;
      double r = similarity::ratio(flat, nm);
      if (r >= 0.66) {
        pairs.emplace_back(r, label);
        break;
      }
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second > b.second;
  });
  Words out;
  for (const auto& [r, label] : pairs) {
    if (static_cast<int>(out.size()) >= n) break;
    if (std::find(out.begin(), out.end(), label) == out.end()) out.push_back(label);
  }
  return out;
}

std::string _phone_app_missing(const std::optional<std::string>& name, const std::string& verb) {
  std::string spoken = text::strip(name.value_or(""));
  if (spoken.empty()) spoken = "that app";
  Words near = _phone_app_options(spoken, 3);
  std::string front = verb == "close" ? _front_app_label() : std::string();
  if (!front.empty()) {
    Words with_front = {front};
    for (const std::string& l : near) {
      if (with_front.size() >= 3) break;
      if (l != front) with_front.push_back(l);
    }
    near = std::move(with_front);
  }
  if (near.empty()) return fmt::sprintf("'%s' is not installed on your phone, sir.", spoken);
  agent::ChoicePending offer;
  offer.kind = "phoneapp";
  offer.labels = json::array();
  offer.data = json::array();
  std::vector<std::string> items;
  for (size_t i = 0; i < near.size(); ++i) {
    offer.labels.push_back(near[i]);
    offer.data.push_back(json::array({near[i], verb, spoken}));
    items.push_back(fmt::sprintf("%d) %s%s", static_cast<int>(i + 1), near[i], near[i] == front ? " (in front)" : ""));
  }
  offer.at = agent::now_seconds();
  agent::choices()->set(offer);
  return fmt::sprintf("'%s' is not on your phone, sir. Did you mean one of these? %s   -- say the number.", spoken,
                      text::join(items, "   "));
}

}  // namespace phone_apps
