#pragma once
// The local UI server of the program: the one application that the page talks to, built once
// per process, and what its route groups share.
//
// The shell's part:
//     server::Module& m = server::load();      // start-up steps: store, mounts, guard, agent,
//                                              // trace switch, bridge, routes
//     m.ctx.set_session(token);                 // before serving; no token = every request refused
//     server::RESTART_FN = restart;             // before serving
//     server::Server http(m.app);               // server/serve.h
//     http.start({.host = "127.0.0.1", .port = port});
//     ... http.started() ...  http.request_exit(); http.wait();
//
// A route group is one file with one function `void add_<group>_routes(App&, Context&)`
// (declared in server/groups.h, or in a header of the group's own such as speech_routes.h) that
// adds its routes in the table's order; build() adds the page routes, then every group of the one
// list ROUTE_GROUPS() (server/groups.cpp). Handlers capture the Context by reference: it lives as
// long as the Module.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/http.h"

namespace agent {
class Agent;
}

namespace server {

inline constexpr const char* SESSION_COOKIE = "vtx_s";
inline constexpr const char* TERMS_VERSION = "2026-10-03";

// The page asset store: the bytes stored under a relative path, or no value.
using AssetLookup = std::function<std::optional<std::string>(std::string_view rel)>;

// What the route groups share; fixed once build() returns, except the session token.
class Context {
 public:
  bool release = false;
  bool docs = false;          // the generated documentation pages are served
  fs::path here;              // the program folder
  fs::path web_dir;           // here / "web": developer-mode page and asset folders
  fs::path page_file;         // web_dir / "index.html", read and assembled without a store
  AssetLookup bundle;         // the page asset store; empty when none is loaded
  std::shared_ptr<agent::Agent> agent;  // the one assistant object of every route

  // The session token: set once by the shell before serving, read on every request.
  void set_session(std::string token);
  std::string session() const;
  // True only when a token is set, `token` is present and not empty, and the two are equal
  // (constant-time comparison of the bytes).
  bool session_ok(std::optional<std::string_view> token) const;

 private:
  mutable std::mutex mu_;
  std::string session_;
};

struct Module {
  explicit Module(std::string title) : app(std::move(title)) {}
  App app;
  Context ctx;
};

// Overrides of what start-up otherwise reads from paths, config and the environment (tests).
struct LoadOptions {
  std::optional<bool> release{};           // paths::RELEASE()
  std::optional<fs::path> here{};          // paths::APP_DIR()
  std::optional<AssetLookup> bundle{};     // the built-in store in release mode, none otherwise
  std::optional<bool> start_bridge{};      // VANTORIX_TEST empty or unset
  std::optional<bool> trace{};             // not release, or VANTORIX_TRACE == "1"
  std::shared_ptr<agent::Agent> agent{}; // a new Agent
};

// Runs the start-up steps and returns a new module. Throws when the developer-mode page folder
// lacks web/models (no store loaded).
std::unique_ptr<Module> build(const LoadOptions& options = {});

// The process's one module, built at the first call (thread-safe).
Module& load();
inline App& app() { return load().app; }

// Set by the shell before serving; the setup restart route calls it.
inline std::function<void()> RESTART_FN;

// The guard's refusal: 403, plain text, "Cache-Control: no-store".
Response refusal();
// True when the request was made by a page other than the server's own: its Origin is sent and
// is not "http://" and the loopback host and port the request was sent to, or Sec-Fetch-Site is
// sent and is neither "same-origin" nor "none". Callers without either (the developer launcher's
// tools, a command line) are not cross-site.
bool cross_site(const Request& req);
// What a top-level navigation to "/" from another page gets instead of the page: a static page
// that runs no script, loads nothing, may be framed by nobody, and links to "/", so that only
// the user's click on it (a navigation of the page's own origin) opens the page.
Response opened_by_another_page();
// The session guard middleware of a context: the cookie on every request, and every cross-site
// request refused, whatever its method, but a top-level navigation to "/" (GET or HEAD with
// Sec-Fetch-Mode "navigate" and Sec-Fetch-Dest "document"), which gets opened_by_another_page()
// with or without the cookie (after the token exchange when it carries the token). A typed
// address, a bookmark, the token link and the page's own navigations are not cross-site.
// The reads of a built site's files pass without the cookie, from any page, while the page
// server serves the sites itself (server/panel_routes.h, sandboxed_site_read).
std::optional<Response> session_guard(const Context& ctx, const Request& req);
// The answer filter of the page server: Content-Security-Policy "frame-ancestors 'self'" (added
// to a policy the answer carries already) and X-Frame-Options "SAMEORIGIN".
void own_frames_only(Response& r);
// The live socket's admission: the cookie, and never cross-site.
std::optional<Response> socket_guard(const Context& ctx, const Request& req);

}  // namespace server
