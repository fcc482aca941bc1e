#pragma once
// What the in-app search uses of subsystems not built yet, and what other skills call of it.
//
// Each hook's stand-in declines (no companion-app labels, no media app, NOT_READY); owners fill
// them from their registration entries:
//     agent::_live_labels.set(my_labels);   // nullptr puts the stand-in back
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/agent/loop_neighbours.h"

namespace agent {

// ---- phone apps: package -> app label as the companion app reported it ({} without one)
nlohmann::ordered_json _no_live_labels();
inline Hook<nlohmann::ordered_json()> _live_labels{_no_live_labels};

// ---- in-app search, for phone mode, media and find-in-app
// How a search inside a phone app went, beside its sentence: nothing searched (no such app, it
// did not open, nothing could be typed), no search box in the app, the results offered as a
// numbered list, or the query typed and entered.
enum class SearchDone { failed, no_box, offered, typed };
struct AppSearch {
  SearchDone how = SearchDone::failed;
  Text said;
  bool operator==(const AppSearch&) const = default;
};
// (query, app name, phone target) -> searching inside that app on the phone.
AppSearch _no_search_ui(const Text& q, const Text& app, const nlohmann::ordered_json& target);
inline Hook<AppSearch(const Text&, const Text&, const nlohmann::ordered_json&)> _phone_search_ui{_no_search_ui};
// (display name, package) of a media app in front on the phone, or no value.
using MediaApp = std::optional<std::pair<Text, Text>>;
MediaApp _no_media_app();
inline Hook<MediaApp()> _front_media_app{_no_media_app};

}  // namespace agent
