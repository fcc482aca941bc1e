// The server that the page's panel tests talk to: the real session guard, page store and panel
// routes, with the phones and relays of the test's fakes behind them; what else the page asks
// for at start-up is answered by stand-ins. The test points ADB_PATH, FAKE_ADB_DIR and
// VANTORIX_DATA at its own.
//
//     vtx_panel_server --token TOKEN
//
// Prints "PORT <n>" once it serves on 127.0.0.1; ends when its standard input closes, on
// POST /__test/quit, or after ten minutes. POST /__test/scenario is answered and ignored.
// POST /__test/sites-listener {"on": true} starts the process's sites listener (its settings
// from the environment, SITES_PORT and SITES_LAN) and answers {"port": n}; {"on": false} stops it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/groups.h"
#include "server/panel_routes.h"
#include "server/serve.h"
#include "tests/browser/serve_until_done.h"
#include "server/server.h"
#include "web/assets.h"

int main(int argc, char** argv) {
  std::string token;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--token") token = argv[i + 1];
  if (token.empty()) {
    std::cerr << "usage: vtx_panel_server --token TOKEN\n";
    return 2;
  }
  // The page, the real panel routes, and stand-ins for what the page asks at start-up that
  // would reach the cloud (voices, live mode) or the setup wizard.
  server::App app("Vantorix panel tests");
  server::Context ctx;
  ctx.release = true;
  ctx.bundle = [](std::string_view rel) { return hud_assets::get(rel); };
  ctx.set_session(token);
  app.set_middleware([&ctx](const server::Request& req) -> std::optional<server::Response> {
    if (req.path.rfind("/__test/", 0) == 0) return std::nullopt;
    return server::session_guard(ctx, req);
  });
  app.set_finish(server::own_frames_only);
  server::add_store_routes(app, ctx);
  server::add_index_route(app, ctx);
  server::add_favicon_route(app, ctx);
  for (auto add : {server::add_device_routes, server::add_wifi_routes, server::add_train_routes, server::add_site_routes,
                   server::add_home_routes, server::add_bridge_apk_route})
    add(app, ctx);
  app.add("GET", "/api/setup/state", [](const server::Request&) {
    return server::Response::json({{"done", true}, {"terms", true}, {"name", "Sir"}, {"lang", "english"}});
  });
  for (const char* audio : {"/api/say", "/api/boot-audio", "/api/laugh"})
    app.add("GET", audio, [](const server::Request&) { return server::Response::bytes("", "audio/mpeg", 503); });
  app.add("POST", "/api/page-state", [](const server::Request&) { return server::Response::json({{"ok", true}}); });
  std::atomic<bool> quit{false};
  app.add("POST", "/__test/scenario", [](const server::Request&) { return server::Response::json({{"ok", true}}); });
  app.add("POST", "/__test/quit", [&quit](const server::Request&) {
    quit = true;
    return server::Response::json({{"ok", true}});
  });
  app.add("POST", "/__test/sites-listener", [&ctx](const server::Request& req) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_object() && body.value("on", false))
      return server::Response::json({{"port", server::start_static_listener(ctx).port()}});
    server::stop_static_listener();
    return server::Response::json({{"port", 0}});
  });

  int rc = browser_tests::serve_until_done(app, quit);
  server::stop_static_listener();
  return rc;
}
