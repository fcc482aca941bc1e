#pragma once
// What the calling skills use of subsystems that are not built yet. Each hook's stand-in never
// claims success; the owner fills it from its registration entry:
//     agent::_phone_press_send.set(my_press);   // nullptr puts the stand-in back
#include <string>
#include <utility>

#include "core/agent/loop_neighbours.h"

namespace agent {

// ---- phone messaging: the verified Send press in the chat open on the one target phone
// (who, message) -> (ok, why): ok only when the screen showed the person's chat with the message
// in its box and the box emptied after the tap; `why` a short lower-case reason otherwise.
std::pair<bool, Text> _send_press_not_built(const Text& who, const Text& message);
inline Hook<std::pair<bool, Text>(const Text&, const Text&)> _phone_press_send{_send_press_not_built};

}  // namespace agent
