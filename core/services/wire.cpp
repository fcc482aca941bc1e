#include "core/services/wire.h"

#include "core/agent/devices_neighbours.h"
#include "core/agent/web_neighbours.h"
#include "core/services/live_search.h"
#include "core/services/recorder.h"

namespace services {

void wire(wiring::Registry&) {
  agent::recorder::start.set([] { return recorder::start(); });
  agent::recorder::stop.set([] { return recorder::stop(); });
  agent::recorder::status.set([] { return recorder::status(); });

  agent::live_search::search.set([](const std::string& query) {
    ::live_search::Result r = ::live_search::search(query);
    nlohmann::ordered_json hits = nlohmann::ordered_json::array();
    for (const auto& h : r.hits) hits.push_back({h.title, h.url, h.snippet});
    return nlohmann::ordered_json{{"answer", r.answer}, {"hits", hits}, {"engine", r.engine}};
  });
  agent::live_search::read_page.set([](const std::string& url) { return ::live_search::read_page(url); });
}

}  // namespace services
