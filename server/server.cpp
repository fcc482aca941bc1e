// Start-up of the local UI server: the steps run once, in order, before anything is served.
#include "server/server.h"

#include <cstdlib>
#include <exception>
#include <mutex>

#include "base/env.h"
#include "settings/paths.h"
#include "base/print.h"
#include "base/text.h"
#include "core/loop/agent.h"
#include "core/bridge/bridge.h"
#include "core/learned/trace.h"
#include "server/groups.h"
#include "web/assets.h"

namespace server {
namespace {

void start_bridge() {
  try {
    bridge::BridgeServer& b = bridge::start();
    (void)b;
    trace::t("### BRIDGE: ws://" + bridge::lan_ip() + ":" + bridge::status()["port"].dump());
  } catch (const std::exception& e) {
    print::line("[bridge start] " + text::cut(print::describe(e), 140));
  }
}

}  // namespace

std::unique_ptr<Module> build(const LoadOptions& o) {
  auto m = std::make_unique<Module>("Vantorix");
  Context& ctx = m->ctx;
  App& app = m->app;

  // The program folder and the page file under it.
  ctx.here = o.here ? *o.here : paths::APP_DIR();
  ctx.web_dir = ctx.here / "web";
  ctx.page_file = ctx.web_dir / "index.html";
  ctx.release = o.release ? *o.release : paths::RELEASE();

  // The page asset store, in release mode only; a store that fails leaves none.
  if (o.bundle) {
    ctx.bundle = *o.bundle;
  } else if (ctx.release) {
    try {
      if (!hud_assets::keys().empty()) ctx.bundle = [](std::string_view rel) { return hud_assets::get(rel); };
    } catch (const std::exception& e) {
      print::tagged("server", "page store not loaded: " + print::describe(e));
    }
  }

  // Documentation pages exist in developer mode only.
  ctx.docs = !ctx.release;
  if (ctx.docs) add_docs_routes(app, ctx);

  // 4, 5. Disk folders when no store is loaded, then the store routes.
  if (!ctx.bundle) add_asset_mounts(app, ctx);
  add_store_routes(app, ctx);

  // The one middleware; the live socket makes the same cookie test itself.
  app.set_middleware([&ctx](const Request& req) { return session_guard(ctx, req); });
  app.set_ws_admission([&ctx](const Request& req) { return socket_guard(ctx, req); });
  app.set_finish(own_frames_only);

  // The one assistant object (never throws; not ready without a key).
  ctx.agent = o.agent ? o.agent : std::make_shared<agent::Agent>();

  // Trace switch: the log in the data folder, open from here on.
  bool trace_on = o.trace ? *o.trace : (!ctx.release || env::get("VANTORIX_TRACE") == "1");
  if (trace_on) {
    trace::open(paths::data("trace.log"));
    trace::enable();
  }

  // Companion bridge, not in test mode.
  bool bridge_on = o.start_bridge ? *o.start_bridge : env::get("VANTORIX_TEST").empty();
  if (bridge_on) start_bridge();

  // The routes, in the table's order: the page, then every group of the one list.
  add_index_route(app, ctx);
  add_favicon_route(app, ctx);
  for (const RouteGroup& g : ROUTE_GROUPS()) g.add(app, ctx);
  return m;
}

Module& load() {
  static std::unique_ptr<Module> module;
  static std::once_flag once;
  std::call_once(once, [] { module = build(); });
  return *module;
}

}  // namespace server
