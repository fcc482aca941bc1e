#pragma once
// What other subsystems call of the watch-and-learn recorders: the ad watcher, and one recorded
// web step replayed in the page of the assistant's Chrome.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/agent/face.h"

namespace seams {

struct Watchers {
  // (where "pc" or "phone", serial: an id, a list or null) -> its sentence or its status line.
  Slot<std::string(const std::string& where, const nlohmann::ordered_json& serial)> ad_watch_start;
  Slot<std::string()> ad_watch_stop;
  // The ad watcher's log line: printed after "[pehra]" and traced as "### PEHRA: ...".
  Slot<void(const std::string& msg)> ad_watch_say;
  // (port, locator kind, value, "tap" or "type", text, exact: the value was filled from a slot)
  // -> (ok, why); throws when no page can be driven.
  Slot<std::pair<bool, std::string>(int port, const std::string& by, const std::string& value,
                                    const std::string& what, const std::string& text, bool exact)>
      web_step;
};

// No watcher starts; the log line is printed and traced; a web step is not replayed.
Watchers watchers_stand_ins();
inline Face<Watchers> watchers{"watchers", watchers_stand_ins};

}  // namespace seams
