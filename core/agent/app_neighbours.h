#pragma once
// What the app-control tools use of subsystems that are not built yet: the phone's app list and
// app names, the phone-name matcher and WhatsApp Desktop's search box.
//
// Each is a hook whose stand-in declines (no packages, no match, nothing cleared). The app-control
// registration fills the ones still empty with the least their contracts ask; an owner that comes
// later fills its own and wins:
//     agent::_pkg_label.set(my_labels);   // nullptr puts the stand-in back
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/agent/loop_neighbours.h"

namespace agent {

// ---- phone apps and phone-mode routing (the phone's package list is agent::_phone_packages)
// The Android package of a spoken app name, or "" when nothing fits.
Text _no_package(const Text& name);
inline Hook<Text(const Text&)> _phone_app_pkg{_no_package};
// The display name of a package (never empty for a non-empty package).
inline Hook<Text(const Text&)> _pkg_label{_same_text};
// The similarity of two names, 0 to 1 (the stand-in: the plain ratio).
double _plain_ratio(const Text& a, const Text& b);
inline Hook<double(const Text&, const Text&)> _name_ratio{_plain_ratio};

// ---- screen, media and device tools: the device rows a spoken phone name means best
nlohmann::ordered_json _no_rows(const Text& name, const nlohmann::ordered_json& rows);
inline Hook<nlohmann::ordered_json(const Text&, const nlohmann::ordered_json&)> _phones_named{_no_rows};

// ---- WhatsApp Desktop: empties its search box
Text _whatsapp_not_open();
inline Hook<Text()> whatsapp_clear_search{_whatsapp_not_open};

}  // namespace agent
