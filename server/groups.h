#pragma once
// The route groups, one file each; build() in server.cpp registers them in the route table's
// order.
#include "server/server.h"

namespace server {

void add_docs_routes(App& app, Context& ctx);     // docs.cpp: /docs, /redoc, /openapi.json (developer mode)
void add_asset_mounts(App& app, Context& ctx);    // pages.cpp: developer-mode disk folders
void add_store_routes(App& app, Context& ctx);    // pages.cpp: /models/, /vendor/, /sounds/
void add_index_route(App& app, Context& ctx);     // pages.cpp: /
void add_favicon_route(App& app, Context& ctx);   // pages.cpp: /favicon.ico

}  // namespace server
