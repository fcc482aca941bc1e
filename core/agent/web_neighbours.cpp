#include "core/agent/web_neighbours.h"

namespace agent::live_search {

nlohmann::ordered_json nothing_found(const Text&) {
  return {{"answer", ""}, {"hits", nlohmann::ordered_json::array()}, {"engine", ""}};
}

Text no_page(const Text&) { return ""; }

}  // namespace agent::live_search

namespace agent {

std::pair<Text, Text> _no_model_answer(const Text&, const Text&) { return {"", ""}; }

}  // namespace agent
