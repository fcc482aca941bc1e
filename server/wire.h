#pragma once
// The server's registration entry: it installs the server face, the one way the skills below it
// learn where its static listener answers.
#include "core/agent/wiring.h"

namespace server {

void wire(wiring::Registry& r);

}  // namespace server
