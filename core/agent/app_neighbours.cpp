#include "core/agent/app_neighbours.h"

#include "core/agent/tables/tools.h"

namespace agent {

Text _whatsapp_not_open() { return "WhatsApp is not open."; }

}  // namespace agent
