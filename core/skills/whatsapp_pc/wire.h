#pragma once
#include "core/agent/wiring.h"

namespace whatsapp_pc {

// Puts WhatsApp Desktop's automation and the PC screenshot vision behind the slots the chat,
// messaging, screen and app tools call, and warms the list-row patterns.
void wire(wiring::Registry& r);

}  // namespace whatsapp_pc
