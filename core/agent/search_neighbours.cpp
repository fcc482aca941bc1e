#include "core/agent/search_neighbours.h"

#include "core/agent/tables/tools.h"

namespace agent {

nlohmann::ordered_json _no_live_labels() { return nlohmann::ordered_json::object(); }
AppSearch _no_search_ui(const Text&, const Text&, const nlohmann::ordered_json&) {
  return {SearchDone::failed, std::string(NOT_READY)};
}
MediaApp _no_media_app() { return std::nullopt; }

}  // namespace agent
