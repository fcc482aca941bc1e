// The teaching panel: a routine taught by doing it once on a web page, this PC or the chosen
// phone, saved under a name, listed, replayed and forgotten. The recorders and the routine book
// are their owners'; these routes choose the place, word the outcome and trace it.
#include <exception>
#include <optional>
#include <string>

#include <fmt/printf.h>

#include "base/http.h"
#include "base/print.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/learned/learned.h"
#include "core/pc/pc.h"
#include "base/trace.h"
#include "core/phones/devices.h"
#include "core/watchers/watch_ui.h"
#include "core/watchers/watch_web.h"
#include "server/models.h"
#include "server/panel_routes.h"

namespace server {

namespace {


Response train_start(const Request& req) {
  const std::string where = _train_where(req.model["where"]);
  std::string said;
  try {
    if (where == "web") {
      said = watch_web::start();
    } else {
      std::optional<std::string> serial;
      if (where == "phone") {
        json chosen = devices::target("phone");
        if (chosen.is_array()) {
          if (chosen.size() > 1) return answer(false, "You can teach on only one phone at a time -- select one phone.");
          chosen = chosen.empty() ? json("") : chosen[0];
        }
        if (!chosen.is_string() || chosen.get<std::string>().empty())
          return answer(false, "Select a phone first, then press REC.");
        serial = chosen.get<std::string>();
      }
      said = watch_ui::start(where, serial, std::nullopt);
    }
  } catch (const std::exception& e) {
    return answer(false, _train_why(e));
  }
  trace::t(fmt::sprintf("### TRAIN: sunna shuru (%s) -- %s", where, said));
  return Response::json({{"ok", true}, {"said", said}, {"where", where}});
}

Response train_stop(const Request& req) {
  try {
    std::string name = text::strip(req.model["name"].get<std::string>());
    if (name.empty()) name = "new task";
    std::optional<learned::Recorder> routine;
    if (watch_ui::is_on()) {
      json steps = watch_ui::drain();
      (void)watch_ui::stop();
      if (!steps.is_array() || steps.empty()) return answer(false, "Nothing was done -- there is nothing to save.");
      std::string where = watch_ui::where();
      routine = watch_ui::to_recipe(name, steps, where.empty() ? std::string("pc") : where);
    } else {
      json events = watch_web::drain();
      (void)watch_web::stop();
      if (!events.is_array() || events.empty()) return answer(false, "Nothing was done -- there is nothing to save.");
      routine = watch_web::to_recipe(name, events, nullptr, req.model["url"].get<std::string>());
    }
    std::string said = routine->save();
    trace::t("### TRAIN: " + said);
    return Response::json({{"ok", true}, {"said", said}, {"steps", routine->steps.size()}});
  } catch (const std::exception& e) {
    return answer(false, _train_why(e));
  }
}

Response train_run(const Request& req) {
  // A replay drives the PC or a phone as a command turn does: never two at once.
  agent::PcLockHold hold(agent::_pc_lock, agent::PC_LOCK_WAIT);
  if (!hold) return Response::json({{"ok", false}, {"steps", 0}, {"said", std::string(agent::PC_BUSY_REPLY)}});
  auto [ok, done] = learned::play(req.model["name"].get<std::string>(), req.model["values"], "", "",
                                  req.model["dry"].get<bool>());
  return Response::json({{"ok", ok}, {"steps", done},
                         {"said", fmt::sprintf(ok ? "Done -- %d steps." : "Stopped after %d steps.", done)}});
}

}  // namespace

std::string _train_where(const json& where) {
  std::string w = where.is_string() ? where.get<std::string>() : std::string();
  if (w.empty()) w = "web";
  w = text::lower(text::strip(w));
  if (text::startswith(w, "ph")) return "phone";
  if (w == "pc" || w == "desktop" || w == "app" || w == "windows") return "pc";
  return "web";
}

std::string _train_why(const std::exception& e) {
  // The description names the kind and its details; a connection the browser's DevTools port
  // did not take says so, whatever words the transport used.
  std::string d = print::describe(e);
  if (auto* t = dynamic_cast<const http::TransportError*>(&e); t && t->kind() == http::Failure::connect)
    d += " (connection refused)";
  const std::string low = text::lower(d);
  if (text::contains(low, "refused") || text::contains(d, "10061") || text::contains(d, "ECONNREFUSED"))
    return "The browser is not ready to record. Open the browser through Vantorix (any site), then press REC again.";
  if (dynamic_cast<const pc::NoWebsite*>(&e)) return "Please open a website first, then press REC.";
  return "Could not start: " + text::cut(d, 90);
}

void add_train_routes(App& app, Context&) {
  // On the pool as a whole: the recorders, the browser, the routine book and a replay block.
  app.add("POST", "/api/train/start", train_start, {.model = &models::TrainStart, .name = "train_start"});
  app.add("POST", "/api/train/stop", train_stop, {.model = &models::TrainSave, .name = "train_stop"});
  app.add("GET", "/api/train/list", [](const Request&) { return Response::json({{"recipes", learned::recipes()}}); },
          {.name = "train_list"});
  app.add("POST", "/api/train/run", train_run, {.model = &models::TrainRun, .name = "train_run"});
  app.add("POST", "/api/train/forget", [](const Request& req) {
    return answer(true, learned::forget(req.model["name"].get<std::string>()));
  }, {.model = &models::TrainSave, .name = "train_forget"});
}

}  // namespace server
