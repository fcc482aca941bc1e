// Taught routines at the router: the person and the message read from the utterance, the replay,
// and the numbered choice when a step could not find its person.
#include <fmt/printf.h>

#include "base/print.h"
#include "base/pyprint.h"
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/text_types.h"
#include "core/agent/neighbours.h"
#include "core/learned/learned.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

namespace {

bool has(const Words& w, const char* s) { return std::find(w.begin(), w.end(), s) != w.end(); }

}  // namespace

MaybeText _try_learned(const std::string& text) {
  auto [name_opt, score] = learned::match(text, 2);
  (void)score;
  if (!name_opt || name_opt->empty()) return std::nullopt;
  const std::string name = *name_opt;
  try {
    if (agent::_target_dev() == "phone" && learned::where_of(name) != "phone") return std::nullopt;
  } catch (const std::exception&) {
    // A failing device check lets the routine run.
  }
  Words slots = learned::slots_of(name);
  json values = json::object();
  if (has(slots, "kisko") || has(slots, "kya")) {
    std::string stripped = _strip_where(text, name);
    std::string who, msg;
    if (auto pair = agent::_parse_send(stripped)) {
      who = pair->first;
      msg = pair->second;
    } else {
      who = agent::_parse_send_noargs(stripped).value_or("");
    }
    if (who.empty()) return std::nullopt;
    values["kisko"] = who;
    if (has(slots, "kya")) {
      if (!msg.empty()) {
        values["kya"] = msg;
      } else {
        agent::_pending_send.update(json{{"contact", who}, {"at", agent::now_seconds()}});
        return fmt::sprintf("What should I send to %s, sir?", who);
      }
    }
  }
  print::line(fmt::sprintf("[aadat] '%s' chala raha hoon -> %s", name, pyprint::repr(values)));
  learned::clear_last_options();
  auto [ok, steps] = learned::play_on(name, values, seams::app_control->phone_target(""));
  Words opts;
  for (const json& o : learned::last_options().value("options", json::array()))
    if (o.is_string()) opts.push_back(o.get<std::string>());
  if (!ok && !opts.empty()) {
    agent::_pending_recipe.update(
        json{{"name", name}, {"values", values}, {"options", opts}, {"at", agent::now_seconds()}});
    std::vector<std::string> items;
    for (size_t i = 0; i < opts.size(); ++i) items.push_back(fmt::sprintf("%d) %s", static_cast<int>(i + 1), opts[i]));
    return fmt::sprintf("Which one, sir? %s   -- say the number.", text::join(items, "   "));
  }
  if (ok) {
    std::string who = values.value("kisko", std::string());
    if (!who.empty()) {
      try {
        agent::contacts()->learn(who, who);
      } catch (const std::exception& e) {
        print::tagged("aadat naam yaad", print::describe(e), 100);
      }
    }
    return fmt::sprintf("Done -- %s (%d steps).", name, steps);
  }
  print::line(fmt::sprintf("[aadat] '%s' %d kadam ke baad ruk gaya -- purane tarike se karta hoon", name, steps));
  return std::nullopt;
}

}  // namespace phone_apps
