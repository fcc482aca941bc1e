#pragma once
// What the chat-app tools call of WhatsApp Desktop automation on the PC, which is not built yet.
//
// Each hook's stand-in does nothing and says so; the owner fills it from its registration entry:
//     agent::pc_whatsapp_call.set(my_call);   // nullptr puts the stand-in back
#include "core/agent/loop_neighbours.h"

namespace agent {

// Whether a call was placed, beside the sentence that says so.
struct CallPlaced {
  bool placed = false;
  Text said;
  bool operator==(const CallPlaced&) const = default;
};

// (contact name or number, video) -> placing a WhatsApp call from the PC.
inline CallPlaced _pc_call_not_built(const Text&, bool) {
  return {false, "WhatsApp Desktop is not on the screen, sir -- the call was NOT placed."};
}
inline Hook<CallPlaced(const Text&, bool)> pc_whatsapp_call{_pc_call_not_built};

// (message) -> the sentence of typing it into the chat open in the PC's chat app and sending it.
inline Text _pc_send_not_built(const Text&) { return "I could not reach the chat app on this PC, sir -- I sent NOTHING."; }
inline Hook<Text(const Text&)> pc_send_open_chat{_pc_send_not_built};

}  // namespace agent
