#include "core/agent/search_neighbours.h"

#include "core/agent/tables/tools.h"

namespace agent {

nlohmann::ordered_json _no_live_labels() { return nlohmann::ordered_json::object(); }

}  // namespace agent
