// Which phone an action goes to, and the numbered which-phone question that resumes it.
#include <algorithm>
#include <chrono>
#include <thread>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/phones/phones.h"
#include "core/phones/shop.h"
#include "core/skills/app_control/app_control.h"

namespace app_control {

namespace {

const std::vector<std::string> PHONE_WORDS = {"phone",  "mobile",  "my phone", "the phone", "this phone", "fone",
                                              "handset", "device", "android",  "phone pe",  "phone par",  "mera phone"};
const std::vector<std::string> ALL_WORDS = {"all", "sab", "sabhi", "sare", "saare"};

bool in(const std::vector<std::string>& words, const std::string& w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

std::string as_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  return v.dump();
}

std::string label_or_id(const std::string& id) {
  std::string label;
  try {
    label = agent::devices()->label_of("phone", id);
  } catch (const std::exception&) {
    // an unreadable label: the phone is shown by its id
  }
  return label.empty() ? id : label;
}

}  // namespace

void _sleep(double seconds) {
  if (SLEEP_FN) SLEEP_FN(seconds);
  else std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Target _phone_target(const json& which) {
  if (which.is_array()) {
    if (which.empty()) return nullptr;
    return which;
  }
  std::string w = text::lower(text::strip(as_text(which)));
  json given = which;
  if (in(PHONE_WORDS, w)) {
    w.clear();
    given = "";
  }
  if (in(ALL_WORDS, w)) return nullptr;
  if (!w.empty()) return given;
  json t = agent::devices()->target("phone");
  return agent::truthy(t) ? t : json(nullptr);
}

std::string _ask_which_phone(const std::string& what, std::function<std::string()> resume,
                             const std::vector<std::string>& ids_in) {
  std::vector<std::string> ids = ids_in;
  if (ids.empty()) {
    try {
      ids = phones::unique_devices();
    } catch (const std::exception&) {
      ids.clear();
    }
  }
  json labels = json::array(), data = json::array();
  for (const std::string& id : ids) {
    labels.push_back(label_or_id(id));
    data.push_back(id);
  }
  double at = resume ? agent::now_seconds() : 0.0;
  agent::_after_phone_pick.park(std::move(resume), what, at);
  return agent::choices()->offer("phone", labels, data, "Which ONE phone should I use for " + what + ", sir?");
}

std::pair<std::optional<std::string>, std::optional<std::string>> _single_phone(
    const Target& target, const std::string& what, std::function<std::string()> resume) {
  if (target.is_array()) {
    std::vector<std::string> ids;
    for (const json& v : target)
      if (agent::truthy(v)) ids.push_back(as_text(v));
    if (ids.size() == 1) return {ids[0], std::nullopt};
    return {std::nullopt, _ask_which_phone(what, std::move(resume), ids)};
  }
  if (agent::truthy(target)) return {as_text(target), std::nullopt};
  std::vector<std::string> devices;
  try {
    devices = phones::unique_devices();
  } catch (const std::exception&) {
    devices.clear();
  }
  if (devices.empty()) return {std::nullopt, std::nullopt};
  if (devices.size() == 1) return {devices[0], std::nullopt};
  return {std::nullopt, _ask_which_phone(what, std::move(resume), devices)};
}

bool _any_phone() {
  try {
    if (agent::truthy(_phone_target(""))) return true;
  } catch (const std::exception&) {
    // no chosen phone to be read: the registry's rows next
  }
  try {
    json rows = agent::devices()->rows();
    return agent::truthy(rows.value("phones", json::array()));
  } catch (const std::exception&) {
    // the registry cannot answer: the phone list decides
  }
  try {
    return !phones::unique_devices().empty();
  } catch (const std::exception&) {
    return false;
  }
}

std::string phone_target() {
  json t = agent::devices()->target("phone");
  if (t.is_array()) {
    std::vector<std::string> names;
    for (const json& v : t) {
      std::string id = as_text(v);
      std::string label = agent::devices()->label_of("phone", id);
      names.push_back(label.empty() ? id : label);
    }
    return "I am working on " + std::to_string(t.size()) + " phones: " + text::join(names, ", ") + ".";
  }
  if (!agent::truthy(t))
    return "No single phone is selected -- I work on ALL connected phones. Name one, e.g. 'only the Samsung', and "
           "I will use just that.";
  std::string id = as_text(t);
  std::string label = agent::devices()->label_of("phone", id);
  return "I am controlling " + (label.empty() ? id : label) + " right now.";
}

std::string phone_choose() {
  std::vector<shop::BenchReport> rows = shop::inventory();
  if (rows.empty()) return "No phone is connected.";
  auto or_q = [](const std::string& s) { return s.empty() ? std::string("?") : s; };
  if (rows.size() == 1) {
    (void)agent::devices()->select("phone", rows[0].serial);
    return "Only one phone is connected: " + rows[0].brand + " " + or_q(rows[0].model) + ". I will use that.";
  }
  json labels = json::array(), data = json::array();
  for (const shop::BenchReport& r : rows) {
    std::string batt = r.battery_pct.value_or("");
    if (batt.empty() || batt == "0") batt = "?";
    labels.push_back(r.brand + " " + or_q(r.model) + " (batt " + batt + "%)");
    data.push_back(r.serial);
  }
  return agent::choices()->offer("phone", labels, data, "Which phone should I control?");
}

std::string use_phone(const std::string& name) {
  agent::_current.set("tool_ran", true);
  std::string n = text::strip(name);
  static const re::Pattern all_re(R"(\b(?:all|sab|sabhi|saare|sare|every|har)\b)");
  static const re::Pattern digits_re(R"(\d{3,})");
  if (all_re.search(text::lower(n)) && !digits_re.search(n)) return agent::devices()->select("phone", "");
  json rows = agent::devices()->list_all().value("phones", json::array());
  if (!rows.is_array() || rows.empty()) return "No phone is connected, sir.";
  json hits = seams::phone_apps->phones_named(n, rows);
  if (hits.is_array() && hits.size() == 1) return agent::devices()->select("phone", hits[0].value("id", ""));
  bool several = hits.is_array() && hits.size() > 1;
  const json& pool = several ? hits : rows;
  std::string head = several ? "More than one phone matches '" + n + "'." : "I could not find a phone called '" + n + "'.";
  std::vector<std::string> ids;
  for (const json& r : pool) ids.push_back(as_text(r.value("id", json(""))));
  return head + " " + _ask_which_phone("this", nullptr, ids);
}

}  // namespace app_control
