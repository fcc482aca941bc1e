#pragma once
// What other subsystems call of the in-app search: the PC's search site and its site search,
// opening a picked result row, searching inside a phone app or in its focused box, and the
// media app in front on the phone.
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/agent/face.h"

namespace seams {

// How a search inside a phone app went, beside its sentence: nothing searched (no such app, it
// did not open, nothing could be typed), no search box in the app, the results offered as a
// numbered list, or the query typed and entered.
enum class SearchDone { failed, no_box, offered, typed };
struct AppSearch {
  SearchDone how = SearchDone::failed;
  std::string said;
  bool operator==(const AppSearch&) const = default;
};
// (display name, package) of a media app, or no value.
using MediaApp = std::optional<std::pair<std::string, std::string>>;

struct SearchSkill {
  // The search-site name of the PC's front window, or "".
  Slot<std::string()> front_site;
  // The site opened within the last `within` seconds, or "".
  Slot<std::string(double within)> recent_site;
  // (query, site): a search on a web site in the PC browser.
  Slot<std::string(const std::string& q, const std::string& site)> pc_site_search;
  // Opens one picked result row (package, row text, x, y, app) on the phone.
  Slot<std::string(const nlohmann::ordered_json& item)> phone_open_result;
  // Types a text into the phone's focused search box and searches it.
  Slot<std::string(const std::string& q)> phone_search_here;
  // (query, app name, phone target) -> searching inside that app on the phone.
  Slot<AppSearch(const std::string& q, const std::string& app, const nlohmann::ordered_json& target)> phone_search_ui;
  // The media app in front on the phone, or no value.
  Slot<MediaApp()> front_media_app;
};

// No site, NOT_READY for every action (a search counts as nothing searched), no media app.
SearchSkill search_stand_ins();
inline Face<SearchSkill> search{"search", search_stand_ins};

}  // namespace seams
