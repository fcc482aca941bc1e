#pragma once
// What the in-app search uses of the phone apps: the companion app's labels.
//
// The stand-in has no labels; the owner fills it from its registration entry:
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

}  // namespace agent
