#include "core/skills/search/wire.h"

#include "core/agent/router_neighbours.h"
#include "core/agent/search_neighbours.h"
#include "core/skills/search/search.h"

namespace search {

void wire(wiring::Registry& r) {
  r.tool("phone_search", [](const json& a) { return phone_search(agent::text_arg(a, "query"), agent::text_arg(a, "app")); });
  r.tool("phone_close_all", [](const json& a) { return phone_close_all(agent::text_arg(a, "which")); });

  agent::_front_site.set([] { return _front_site(); });
  agent::_recent_site.set([](double within) { return _recent_site(within); });
  agent::_pc_site_search.set([](const std::string& q, const std::string& site) { return _pc_site_search(q, site); });
  agent::_phone_open_result.set([](const json& item) { return _phone_open_result(item); });
  agent::_phone_search_here.set([](const std::string& q) { return _phone_search_here(q); });
  agent::_phone_search_ui.set(
      [](const std::string& q, const std::string& a, const json& target) { return _phone_search_ui(q, a, target); });
  agent::_front_media_app.set([] { return _front_media_app(); });

  r.warm("search.patterns", [] { (void)_result_rows({screen::Item{"10:23", 1, 500, false, "", "", ""}}, "lofi"); });
}

}  // namespace search
