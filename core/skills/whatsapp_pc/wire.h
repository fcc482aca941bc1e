#pragma once
#include "core/agent/wiring.h"

namespace whatsapp_pc {

// Installs WhatsApp Desktop's automation and the PC screenshot vision as the face the chat,
// messaging, screen and app tools call, and warms the list-row patterns.
void wire(wiring::Registry& r);

}  // namespace whatsapp_pc
