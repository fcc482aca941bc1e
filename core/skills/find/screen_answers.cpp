#include <exception>
#include <set>
#include <thread>

#include <fmt/printf.h>

#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/tables/tools.h"
#include "core/language/tables/words.h"
#include "core/agent/web_face.h"
#include "core/pc/pc.h"
#include "core/phones/phones.h"
#include "core/screen/screen.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/find/find.h"

namespace finding {

namespace {

constexpr size_t SCREEN_CAP = 7000;

const char* const PAGE_SYSTEM =
    "You read the text of the user's %s (%s) and answer their question using ONLY that text. Be specific: names, "
    "models, prices as shown. At most 8 short items, spoken-friendly, no markdown. If the answer is not on the "
    "screen, say so. Reply in English.";
const char* const SEARCH_SYSTEM =
    "You searched for '%s' in %s for the user and are reading the results screen. Answer their question using ONLY "
    "that text. If it is a yes/no question, start with 'Yes, sir' or 'No, sir', then name what matched -- at most 6 "
    "names or items, as written. Ignore the app's buttons, menus, tabs and the search box itself (it just repeats "
    "the search). Never invent anything. Spoken-friendly English, no markdown.";

std::string screen_prompt(const std::string& question, const Lines& lines) {
  return fmt::sprintf("Question: %s\n\nSCREEN TEXT:\n%s", question, text::cut(text::join(lines, "\n"), SCREEN_CAP));
}

std::string ask_model(const std::string& system, const std::string& question, const Lines& lines) {
  auto [said, who] = seams::web->answer_llm(system, screen_prompt(question, lines));
  (void)who;
  return seams::web->clean_answer(said);
}

}  // namespace

void _sleep(double seconds) {
  if (SLEEP_FN) return SLEEP_FN(seconds);
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

const re::Pattern& NOT_ON_SCREEN_RE() {
  static const re::Pattern p(
      R"(\b(?:not|no|cannot|can't|unable|nahi|nahin)\b.{0,50}?\b(?:see|seen|show|shown|shows|display|displayed|visible|find|found|dikh\w*))",
      re::I);
  return p;
}

Lines _screen_lines(const std::string& dev) {
  std::vector<screen::Item> items;
  bool phone = dev == "phone";
  try {
    items = phone ? app_control::_phone_items() : screen::read("pc");
  } catch (const std::exception&) {
    items.clear();
  }
  Lines out;
  std::set<std::string> seen;
  for (const screen::Item& it : items) {
    std::string t = text::normalize_spaces(it.text);
    if (text::len(t) < 2) continue;
    std::string low = text::lower(t);
    if (seen.count(low)) continue;
    if (phone && agent::SCREEN_NOISE_RE().search(t)) continue;
    seen.insert(low);
    out.push_back(t);
  }
  return out;
}

std::string _front_name(const std::string& dev) {
  try {
    if (dev == "phone") {
      json target = seams::app_control->phone_target("");
      std::string serial = target.is_string() ? target.get<std::string>() : "";
      std::string pkg = phones::front_package(serial);
      std::string label = pkg.empty() ? "" : seams::phone_apps->pkg_label(pkg);
      return label.empty() ? pkg : label;
    }
    return pc::front_window_title();
  } catch (const std::exception&) {
    return "";
  }
}

std::string page_answer(const std::string& question) {
  std::string q = text::normalize_spaces(question);
  std::string dev = agent::_target_dev();
  bool pc = dev != "phone";
  if (pc) {
    try {
      (void)pc::target_window(true);
    } catch (const std::exception&) {
    }
  }
  Lines lines = _screen_lines(dev);
  if (pc && lines.size() < 25) {
    _sleep(1.2);
    Lines again = _screen_lines(dev);
    if (!again.empty()) lines = std::move(again);
  }
  agent::_current.set("tool_ran", true);
  if (lines.empty()) return agent::TOOLS.call("see_screen", json::object());
  std::string title = _front_name(dev);
  std::string system = pc ? fmt::sprintf(PAGE_SYSTEM, "screen", fmt::sprintf("window: %s", title.empty() ? "?" : title))
                          : fmt::sprintf(PAGE_SYSTEM, "phone screen", fmt::sprintf("app: %s", title));
  std::string ans = ask_model(system, q, lines);
  if (pc && (ans.empty() || NOT_ON_SCREEN_RE().search(ans))) {
    _sleep(2.0);
    Lines again = _screen_lines(dev);
    if (!again.empty() && again != lines) {
      std::string second = ask_model(system, q, again);
      if (!second.empty()) ans = second;
    }
  }
  return ans.empty() ? "I read the screen, sir, but could not find that on it." : ans;
}

std::string _screen_answer(const std::string& question, const Lines& lines, const std::string& where,
                           const std::string& q) {
  if (lines.empty())
    return fmt::sprintf("I searched '%s' in %s, sir, but could not read the results.", text::cut(q, 40), where);
  std::string ans = ask_model(fmt::sprintf(SEARCH_SYSTEM, q, where), question, lines);
  if (!ans.empty()) return ans;
  std::string ql = text::lower(q);
  Lines hits;
  if (!ql.empty())
    for (const std::string& l : lines) {
      std::string low = text::lower(l);
      if (low != ql && text::contains(low, ql)) hits.push_back(l);
    }
  if (!hits.empty()) {
    if (hits.size() > 6) hits.resize(6);
    return fmt::sprintf("Yes, sir -- in %s I can see: %s.", where, text::join(hits, ", "));
  }
  return fmt::sprintf("No, sir -- nothing for '%s' came up in %s.", text::cut(q, 40), where);
}

}  // namespace finding
