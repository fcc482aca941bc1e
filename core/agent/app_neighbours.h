#pragma once
// What the app-control tools use of WhatsApp Desktop: emptying its search box.
//
// A hook whose stand-in clears nothing; its owner fills it from its registration entry:
//     agent::whatsapp_clear_search.set(my_clear);   // nullptr puts the stand-in back
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/agent/loop_neighbours.h"

namespace agent {

// ---- WhatsApp Desktop: empties its search box
Text _whatsapp_not_open();
inline Hook<Text()> whatsapp_clear_search{_whatsapp_not_open};

}  // namespace agent
