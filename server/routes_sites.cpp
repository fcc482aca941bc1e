// The built sites: each site's folder under "/sites/<slug>/", its page for a folder, its service
// worker allowed in that folder. The same routes serve the static listener.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/http.h"
#include "base/json_io.h"
#include "base/text.h"
#include "base/wall_clock.h"
#include "core/skills/sites/site_builder.h"
#include "server/panel_routes.h"

namespace server {

namespace {

// The media type by extension: the files a site holds, anything unknown as plain text.
std::string site_media_type(const fs::path& file) {
  static const std::pair<const char*, const char*> TYPES[] = {
      {".html", "text/html; charset=utf-8"},   {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},     {".json", "application/json"},
      {".webmanifest", "application/manifest+json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},                   {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},                 {".gif", "image/gif"},
      {".webp", "image/webp"},                 {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},                {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},                  {".mp4", "video/mp4"},
  };
  std::string ext = text::lower(file.extension().string());
  for (const auto& [e, t] : TYPES)
    if (ext == e) return t;
  return "text/plain; charset=utf-8";
}

std::string http_date(fs::file_time_type t) {
  auto sys = std::chrono::file_clock::to_sys(t);
  return wall_clock::utc("%a, %d %b %Y %H:%M:%S GMT", std::chrono::system_clock::to_time_t(sys));
}

// A built page at the page's own address would share its origin, and with it the cookie and the
// API: there every answer puts the page in an origin of its own. The static listener serves under
// "localhost", another site that holds no cookie and whose requests the guard refuses, so its pages
// keep their origin and with it the storage the builder's apps keep their data in.
Response sandboxed(Response r) {
  r.header("Content-Security-Policy", "sandbox allow-scripts allow-forms allow-popups");
  return r;
}

Response site_file(const Request& req) {
  const std::string slug = req.param("slug");
  const std::string rel = req.param("rel");
  if (slug.find('\0') != std::string::npos || rel.find('\0') != std::string::npos) return Response::empty(404);
  const std::string path = site_builder::safe_path(slug, rel);
  if (path.empty()) return Response::empty(404);
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  auto mtime = fs::last_write_time(path, ec);
  if (ec) return Response::empty(404);
  std::string tag(1, '"');
  tag.append(std::to_string(mtime.time_since_epoch().count())).append(1, '-');
  tag.append(std::to_string(size)).append(1, '"');
  Response r = Response::empty(304);
  if (req.header("if-none-match").value_or("") != tag) {
    auto bytes = json_io::read_bytes(path);
    if (!bytes) return Response::empty(404);
    r = Response::bytes(std::move(*bytes), site_media_type(path));
  }
  r.header("Cache-Control", "no-cache").header("ETag", tag).header("Last-Modified", http_date(mtime));
  if (text::endswith(path, "sw.js"))
    r.header("Service-Worker-Allowed", "/sites/" + site_builder::served_slug(slug) + "/");
  return r;
}

Response site_root(const Request& req) {
  return Response::redirect("/sites/" + http::percent_encode(req.param("slug")) + "/", 307);
}

// At the page's address a site goes to the same target on the static listener while that runs:
// there it is whole, its storage and service worker too. Only without it does the page server
// answer itself, sandboxed.
Handler on_listener_else_sandboxed(Response (*serve)(const Request&)) {
  return [serve](const Request& req) {
    if (auto there = on_static_listener(req)) return Response::redirect(std::move(*there), 307);
    return sandboxed(serve(req));
  };
}

}  // namespace

bool sandboxed_site_read(const Request& req) {
  static constexpr std::string_view SITES = "/sites/";
  if (req.method != "GET" && req.method != "HEAD") return false;
  if (!text::startswith(req.path, SITES)) return false;
  // "/sites/{slug}/{rel:path}": a slug of one segment, then the rest.
  std::size_t slash = req.path.find('/', SITES.size());
  if (slash == std::string::npos || slash == SITES.size()) return false;
  return !on_static_listener(req);
}

void add_site_files(App& app, bool sandbox) {
  // On the pool: they read files.
  if (sandbox) {
    app.add("GET", "/sites/{slug}", on_listener_else_sandboxed(site_root), {.name = "site_root"});
    app.add("GET", "/sites/{slug}/{rel:path}", on_listener_else_sandboxed(site_file), {.name = "site_file"});
  } else {
    app.add("GET", "/sites/{slug}", site_root, {.name = "site_root"});
    app.add("GET", "/sites/{slug}/{rel:path}", site_file, {.name = "site_file"});
  }
}

void add_site_routes(App& app, Context&) { add_site_files(app, /*sandbox=*/true); }

}  // namespace server
