// Answers to the question a stopped routine asked, and taught routines.
#include "base/print.h"
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/text_types.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/learned/learned.h"
#include "core/router/rules.h"

namespace router {

namespace {

// A text quoted the way the console log has always shown picked names.
std::string py_quoted(const std::string& s) {
  char q = s.find('\'') != std::string::npos && s.find('"') == std::string::npos ? '"' : '\'';
  std::string out(1, q);
  for (char c : s) {
    if (c == '\\' || c == q) out += '\\';
    out += c;
  }
  return out + q;
}

}  // namespace

Step routine_rules(Turn& t) {
  // 1. A number that picks one of the names the stopped routine offered.
  json opts = agent::_pending_recipe.get_bool("options") ? agent::_pending_recipe.get("options") : json();
  if (opts.is_array() && !opts.empty() &&
      agent::now_seconds() - agent::_pending_recipe.get_num("at") < agent::life::PENDING_RECIPE) {
    std::optional<int> n = agent::_pick_number(t.low);
    if (n && agent::_latest_question() == std::string("recipe") && *n >= 1 && *n <= static_cast<int>(opts.size())) {
      const json& pick = opts[static_cast<size_t>(*n - 1)];
      std::string chosen = pick.is_string() ? pick.get<std::string>() : pick.dump();
      json vals = agent::_pending_recipe.get("values", json::object());
      if (!vals.is_object()) vals = json::object();
      vals["kisko"] = chosen;
      std::string rname = agent::_pending_recipe.get_str("name");
      // One question takes one answer, whatever the replay does.
      agent::_pending_recipe.reset();
      print::line("[aadat] '" + rname + "' -> chuna: " + py_quoted(chosen));
      auto [ok, steps] = learned::play_on(rname, vals, seams::app_control->phone_target(""));
      if (ok) {
        try {
          agent::contacts()->learn(chosen, chosen);
        } catch (const std::exception&) {
          // The replay worked; a book that cannot learn changes nothing of it.
        }
        return answer("Done -- " + chosen + " (" + std::to_string(steps) + " steps).");
      }
      return answer("It did not work on " + chosen + " either, sir -- it stopped after " + std::to_string(steps) +
                    " steps.");
    }
  }

  // 2. A taught routine that matches the utterance.
  if (agent::MaybeText r = seams::phone_mode->try_learned(t.orig)) return answer(std::move(r));
  return pass();
}

}  // namespace router
