#pragma once
// The route groups, one file each. A group's entry `add_<group>_routes(App&, Context&)` adds its
// routes in the table's order; ROUTE_GROUPS() is the one list of the groups that build() adds
// after the page routes, so a new group is its own file and one line there.
#include <vector>

#include "server/server.h"

namespace server {

struct RouteGroup {
  const char* name;
  void (*add)(App& app, Context& ctx);
};

// The API and socket groups in the route table's order (defined in groups.cpp).
const std::vector<RouteGroup>& ROUTE_GROUPS();

void add_docs_routes(App& app, Context& ctx);     // docs.cpp: /docs, /redoc, /openapi.json (developer mode)
void add_asset_mounts(App& app, Context& ctx);    // pages.cpp: developer-mode disk folders
void add_store_routes(App& app, Context& ctx);    // pages.cpp: /models/, /vendor/, /sounds/
void add_index_route(App& app, Context& ctx);     // pages.cpp: /
void add_favicon_route(App& app, Context& ctx);   // pages.cpp: /favicon.ico
void add_call_routes(App& app, Context& ctx);     // routes_call.cpp: /api/call/...

}  // namespace server
