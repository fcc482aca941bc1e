// The app a phone search is about, and the search field of a phone screen.
#include <exception>

#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/phone_apps_face.h"
#include "core/language/tables/vocab.h"
#include "core/phones/phones.h"
#include "core/skills/search/search.h"

namespace search {

std::string _phone_context_app() {
  std::string name = agent::_last_app.get_str("name");
  if (agent::_last_app.get_str("where") == "phone" && !name.empty() &&
      agent::now_seconds() - agent::_last_app.get_num("at") < SEARCH_LIFE)
    return name;

  std::string pkg;
  try {
    json target = seams::app_control->phone_target("");
    if (!target.is_array()) pkg = phones::front_package(target.is_string() ? target.get<std::string>() : "");
  } catch (const std::exception&) {
    pkg.clear();  // an unreachable phone tells us nothing about the app in front
  }
  if (pkg.empty()) return "";
  if (auto key = agent::APP_PACKAGES.first_key_for(pkg)) return *key;
  std::string label = agent::PKG_LABELS.get(pkg, "");
  if (label.empty()) {
    json live = seams::phone_apps->live_labels();
    if (live.is_object() && live.contains(pkg) && live[pkg].is_string()) label = live[pkg].get<std::string>();
  }
  return text::lower(label);
}

std::optional<screen::Item> _search_box(const Items& items) {
  static const std::vector<std::string> words = {"search", "khoj", "talash", "खोज", "तलाश"};
  const screen::Item* best = nullptr;
  int best_score = 0;
  for (const screen::Item& it : items) {
    std::string rid = text::lower(it.rid), txt = text::lower(it.text), kind = text::lower(it.kind);
    int score = 0;
    if (text::contains(rid, "search")) score = 3;
    for (const std::string& w : words)
      if (text::contains(txt, w)) score = std::max(score, 2);
    if (score > 0 && text::contains(kind, "edittext")) score += 2;
    if (score > 0 && it.tappable) score += 1;
    if (score > best_score) {
      best = &it;
      best_score = score;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace search
