#pragma once
// What other subsystems call of phone messaging: sending a message, the verified Send press, and
// which messenger is in front.
#include <string>
#include <utility>

#include "core/agent/face.h"

namespace seams {

struct Messaging {
  // (person, message, whole utterance) -> the sentence of sending it.
  Slot<std::string(const std::string& who, const std::string& message, const std::string& said)> send_to;
  // The verified Send press in the chat open on the one target phone: (who, message) -> (ok, why);
  // ok only when the screen showed the person's chat with the message in its box and the box
  // emptied after the tap; `why` a short lower-case reason otherwise.
  Slot<std::pair<bool, std::string>(const std::string& who, const std::string& message)> press_send;
  // The messenger whose window is in front ("whatsapp", "telegram", ... or "").
  Slot<std::string()> front_messenger;
};

// Sends nothing and claims nothing; no messenger is in front.
Messaging messaging_stand_ins();
inline Face<Messaging> messaging{"messaging", messaging_stand_ins};

}  // namespace seams
