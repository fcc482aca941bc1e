#include "core/agent/phone_apps_face.h"

#include "base/similarity.h"
#include "core/agent/tables/tools.h"

namespace seams {

PhoneApps phone_apps_stand_ins() {
  using json = nlohmann::ordered_json;
  return {
      .pkg_label = [](const std::string& pkg) { return pkg; },
      .name_ratio = [](const std::string& a, const std::string& b) { return similarity::ratio(a, b); },
      .phone_packages = [] { return std::vector<std::string>{}; },
      .live_labels = [] { return json::object(); },
      .phones_named = [](const std::string&, const json&) { return json::array(); },
      .phone_app_pkg = [](const std::string&) { return std::string(); },
      .phone_app_near = [](const std::string&) { return std::vector<std::pair<double, std::string>>{}; },
      .phone_app_in = [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
      .close_name = [](const std::string&) { return std::string(); },
      .phone_app_missing = [](const std::string&, const std::string&) { return std::string(agent::NOT_READY); },
      .learn_app = [](const std::string&, const std::string&) {},
  };
}

PhoneMode phone_mode_stand_ins() {
  using Maybe = std::optional<std::string>;
  return {
      .route_on_phone = [](const std::string&) -> Maybe { return std::nullopt; },
      .scroll_or_type = [](const std::string&, const std::string&) -> Maybe { return std::nullopt; },
      .call_or_search = [](const std::string&, const std::string&) -> Maybe { return std::nullopt; },
      .parse_search = [](const std::string&) { return std::pair<Maybe, Maybe>{}; },
      .try_learned = [](const std::string&) -> Maybe { return std::nullopt; },
      .tool_blocked = [](const std::string&) { return std::string(); },
      .tool_invented = [](const std::string&, const nlohmann::ordered_json&) { return std::string(); },
  };
}

}  // namespace seams
