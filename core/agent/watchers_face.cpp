#include "core/agent/watchers_face.h"

#include "base/print.h"
#include "base/trace.h"
#include "core/agent/tables/tools.h"

namespace seams {

Watchers watchers_stand_ins() {
  return {
      .ad_watch_start = [](const std::string&, const nlohmann::ordered_json&) { return std::string(agent::NOT_READY); },
      .ad_watch_stop = [] { return std::string("The watcher was already off."); },
      .ad_watch_say =
          [](const std::string& msg) {
            print::tagged("pehra", msg, 0);
            trace::t("### PEHRA: " + msg);
          },
      .web_step = [](int, const std::string&, const std::string&, const std::string&, const std::string&,
                     bool) { return std::pair<bool, std::string>{false, "not built"}; },
  };
}

}  // namespace seams
