// The page and its assets: from the built-in store in release mode, from web/ beside the
// program in developer mode, where the page is assembled from its parts on every request just
// as the build assembles the stored one.
#include <stdexcept>

#include "server/groups.h"
#include "web/page_source.h"

namespace server {
namespace {

Response store_file(const Context& ctx, const std::string& rel) {
  if (!ctx.bundle) return Response::empty(404);
  auto bytes = ctx.bundle(rel);
  if (!bytes) return Response::empty(404);
  return Response::bytes(std::move(*bytes), media_type(rel)).header("Cache-Control", "no-store");
}

}  // namespace

void add_asset_mounts(App& app, Context& ctx) {
  std::error_code ec;
  if (!fs::is_directory(ctx.web_dir / "models", ec))
    throw std::runtime_error("page folder has no models folder: " + (ctx.web_dir / "models").string());
  app.mount("/models", ctx.web_dir / "models", "models");
  for (const char* name : {"vendor", "sounds"})
    if (fs::is_directory(ctx.web_dir / name, ec)) app.mount(std::string("/") + name, ctx.web_dir / name, name);
}

void add_store_routes(App& app, Context& ctx) {
  // On the pool, as the disk mounts are: an answer is inflated from the store and can be
  // megabytes, which would hold every other connection of its loop meanwhile.
  for (const char* prefix : {"models", "vendor", "sounds"}) {
    std::string p = prefix;
    app.add("GET", "/" + p + "/{rel:path}",
            [&ctx, p](const Request& req) { return store_file(ctx, p + "/" + req.param("rel")); },
            {.name = "_bundle_" + p});
  }
}

void add_index_route(App& app, Context& ctx) {
  // On the pool: the page is inflated from the store or assembled from files.
  app.add("GET", "/", [&ctx](const Request&) {
    std::string page;
    if (ctx.bundle) {
      auto stored = ctx.bundle("index.html");
      if (!stored) throw std::runtime_error("the page store has no index.html");
      page = std::move(*stored);
    } else {
      page = hud_page::assemble_file(ctx.page_file);
    }
    // A window another page opened and the user then opened the page in is cut loose from that
    // page: it could otherwise send the window away and back, and so start the page again at will.
    return Response::html(std::move(page))
        .header("Cache-Control", "no-store, no-cache, must-revalidate, max-age=0")
        .header("Pragma", "no-cache")
        .header("Cross-Origin-Opener-Policy", "same-origin");
  }, {.name = "index"});
}

void add_favicon_route(App& app, Context&) {
  app.add("GET", "/favicon.ico", [](const Request&) { return Response::empty(204); },
          {.pool = false, .name = "favicon"});
}

}  // namespace server
