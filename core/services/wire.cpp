#include "core/services/wire.h"

#include "core/agent/services_face.h"
#include "core/services/live_search.h"
#include "core/services/recorder.h"

namespace services {

void wire(wiring::Registry& r) {
  r.install(seams::services, {
                                 .recorder_start = [] { return recorder::start(); },
                                 .recorder_stop = [] { return recorder::stop(); },
                                 .recorder_status = [] { return recorder::status(); },
                                 .search =
                                     [](const std::string& query) {
                                       ::live_search::Result found = ::live_search::search(query);
                                       nlohmann::ordered_json hits = nlohmann::ordered_json::array();
                                       for (const auto& h : found.hits) hits.push_back({h.title, h.url, h.snippet});
                                       return nlohmann::ordered_json{
                                           {"answer", found.answer}, {"hits", hits}, {"engine", found.engine}};
                                     },
                                 .read_page = [](const std::string& url) { return ::live_search::read_page(url); },
                             });
}

}  // namespace services
