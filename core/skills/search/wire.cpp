/*
 * Connects the search functions to the rest of the program in a single call: tools that unpack
 * their text arguments from JSON, callbacks installed behind seams::search, and a warm-up step.
 * The lambdas hold no state and only forward.
 */
#include "core/skills/search/wire.h"

#include "core/agent/search_face.h"
#include "core/skills/search/search.h"

namespace search {

void wire(wiring::Registry& r) {
  r.tool("phone_search", [](const json& a) { return phone_search(agent::text_arg(a, "query"), agent::text_arg(a, "app")); });
  r.tool("phone_close_all", [](const json& a) { return phone_close_all(agent::text_arg(a, "which")); });

  // Designated initialisers must follow the order in which the struct declares its fields, so a
  // new entry goes at its declared place.
  r.install(seams::search, {
                                .front_site = [] { return _front_site(); },
                                .recent_site = [](double within) { return _recent_site(within); },
                                .pc_site_search = [](const std::string& q,
                                                     const std::string& site) { return _pc_site_search(q, site); },
                                .phone_open_result = [](const json& item) { return _phone_open_result(item); },
                                .phone_search_here = [](const std::string& q) { return _phone_search_here(q); },
                                .phone_search_ui = [](const std::string& q, const std::string& a,
                                                      const json& target) { return _phone_search_ui(q, a, target); },
                                .front_media_app = [] { return _front_media_app(); },
                            });

  // Runs one made-up row through the matcher and drops the result; only the work done on a first
  // call matters here.
  r.warm("search.patterns", [] { (void)_result_rows({screen::Item{"10:23", 1, 500, false, "", "", ""}}, "lofi"); });
}

}  // namespace search
