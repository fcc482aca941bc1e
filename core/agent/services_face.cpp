#include "core/agent/services_face.h"

namespace seams {

Services services_stand_ins() {
  auto unreachable = [] { return std::string("Could not reach OBS."); };
  return {
      .recorder_start = unreachable,
      .recorder_stop = unreachable,
      .recorder_status = unreachable,
      .search = [](const std::string&) -> nlohmann::ordered_json {
        return {{"answer", ""}, {"hits", nlohmann::ordered_json::array()}, {"engine", ""}};
      },
      .read_page = [](const std::string&) { return std::string(); },
  };
}

}  // namespace seams
