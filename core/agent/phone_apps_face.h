#pragma once
// What other subsystems call of phone apps: what a package is called, the target phone's app list,
// which installed app a spoken name means, and the answer when it is not on the phone; and of its
// phone mode: the router's phone-mode steps, taught routines, and the guards on the model's tool
// calls.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/agent/face.h"

namespace seams {

struct PhoneApps {
  // The display name of a package (never empty for a non-empty package).
  Slot<std::string(const std::string& pkg)> pkg_label;
  // The similarity of two names, 0 to 1.
  Slot<double(const std::string& a, const std::string& b)> name_ratio;
  // Package names of the target phone (launchable ones, else all installed).
  Slot<std::vector<std::string>()> phone_packages;
  // package -> app label as the companion app reported it ({} without one).
  Slot<nlohmann::ordered_json()> live_labels;
  // The device rows (of `rows`, the device list's phones) a spoken phone name means best.
  Slot<nlohmann::ordered_json(const std::string& name, const nlohmann::ordered_json& rows)> phones_named;
  // The Android package of a spoken app name, or "" when nothing fits.
  Slot<std::string(const std::string& name)> phone_app_pkg;
  // Installed apps near a spoken name: (similarity, label), best first.
  Slot<std::vector<std::pair<double, std::string>>(const std::string& name)> phone_app_near;
  // The longest spoken app name inside a lower-cased utterance, or no value.
  Slot<std::optional<std::string>(const std::string& low)> phone_app_in;
  // The app name of a lower-cased close command ("" when it names none).
  Slot<std::string(const std::string& low)> close_name;
  // (app name, verb): the sentence for an app that is not on the phone (may offer near names).
  Slot<std::string(const std::string& name, const std::string& verb)> phone_app_missing;
  // (spoken name, app label): remembers what the spoken name means.
  Slot<void(const std::string& spoken, const std::string& label)> learn_app;
};

// No phone and no app: a package is its own label, names compare by the plain ratio, nothing is
// found, learned or offered, and the missing-app answer says it cannot be done yet.
PhoneApps phone_apps_stand_ins();
inline Face<PhoneApps> phone_apps{"phone_apps", phone_apps_stand_ins};

struct PhoneMode {
  // The phone-mode router: the sentence of the phone command it carried out, or no value.
  Slot<std::optional<std::string>(const std::string& rest)> route_on_phone;
  // (utterance, lower-cased): a phone scroll, typing, play-in-app or chat-app message, or no value.
  Slot<std::optional<std::string>(const std::string& orig, const std::string& low)> scroll_or_type;
  // (utterance, lower-cased): ending a call, a call, or an in-app search, or no value.
  Slot<std::optional<std::string>(const std::string& orig, const std::string& low)> call_or_search;
  // (query, place) of a search command; no value in both when it is none.
  Slot<std::pair<std::optional<std::string>, std::optional<std::string>>(const std::string& orig)> parse_search;
  // Runs a taught routine that matches the utterance: its sentence, or no value.
  Slot<std::optional<std::string>(const std::string& text)> try_learned;
  // Why the model may not run a tool now, or "" to let the call through.
  Slot<std::string(const std::string& name)> tool_blocked;
  // Why a call's arguments are made up rather than heard, or "" to let it through.
  Slot<std::string(const std::string& name, const nlohmann::ordered_json& args)> tool_invented;
};

// Takes no utterance, parses nothing, runs no routine and lets every tool call through.
PhoneMode phone_mode_stand_ins();
inline Face<PhoneMode> phone_mode{"phone_apps (phone mode)", phone_mode_stand_ins};

}  // namespace seams
