#include "core/agent/search_face.h"

#include "core/agent/tables/tools.h"

namespace seams {

SearchSkill search_stand_ins() {
  return {
      .front_site = [] { return std::string(); },
      .recent_site = [](double) { return std::string(); },
      .pc_site_search = [](const std::string&, const std::string&) { return std::string(agent::NOT_READY); },
      .phone_open_result = [](const nlohmann::ordered_json&) { return std::string(agent::NOT_READY); },
      .phone_search_here = [](const std::string&) { return std::string(agent::NOT_READY); },
      .phone_search_ui =
          [](const std::string&, const std::string&, const nlohmann::ordered_json&) {
            return AppSearch{SearchDone::failed, std::string(agent::NOT_READY)};
          },
      .front_media_app = [] { return MediaApp(); },
  };
}

}  // namespace seams
