#pragma once
#include "core/agent/wiring.h"

namespace finding {
// Binds page_answer, contact_exists, contact_number, find_in_app and site_search, and installs the
// find face (the router's contact question and find request) with the self-test's probe of
// _contact_ask.
void wire(wiring::Registry& r);
}  // namespace finding
