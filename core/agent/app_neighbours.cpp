#include "core/agent/app_neighbours.h"

#include "base/similarity.h"
#include "core/agent/tables/tools.h"

namespace agent {

Text _no_package(const Text&) { return ""; }
double _plain_ratio(const Text& a, const Text& b) { return similarity::ratio(a, b); }
nlohmann::ordered_json _no_rows(const Text&, const nlohmann::ordered_json&) { return nlohmann::ordered_json::array(); }

Text _whatsapp_not_open() { return "WhatsApp is not open."; }

}  // namespace agent
