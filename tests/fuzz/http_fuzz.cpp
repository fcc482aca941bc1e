// Raw bytes from a client on the same machine, through the server's HTTP reading and the
// session guard in front of every route: each answer is a well-formed status line, and nothing
// but a refusal (400, 403, 414, 431) comes back unless the bytes carry the session token.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/serve.h"
#include "server/server.h"
#include "tests/testing/test_server.h"

namespace {

constexpr const char* TOKEN = "fuzz-token-0123456789";

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Served {
  server::App app;
  server::Context ctx;
  std::unique_ptr<server::Server> http;
  Served() {
    static const server::Model Echo{"Echo", {{"text", server::Kind::text}, {"n", server::Kind::integer, 0}}};
    ctx.set_session(TOKEN);
    app.set_middleware([this](const server::Request& r) { return server::session_guard(ctx, r); });
    app.set_ws_admission([this](const server::Request& r) { return server::socket_guard(ctx, r); });
    app.set_finish(server::own_frames_only);
    app.add("GET", "/", [](const server::Request&) { return server::Response::html("page"); });
    app.add("POST", "/echo", [](const server::Request& r) { return server::Response::json(r.model); },
            {.model = &Echo, .body_limit = 4096});
    app.add("GET", "/loop/{name}", [](const server::Request& r) { return server::Response::text(r.param("name")); },
            {.pool = false});
    app.websocket("/ws", [](std::shared_ptr<server::WebSocket> ws) { ws->close(); });
    http = std::make_unique<server::Server>(app);
    http->start({.host = "127.0.0.1", .port = 0, .pool_threads = 2, .idle_timeout = std::chrono::seconds(5)});
  }
};

bool refusal(int status) { return status == 400 || status == 403 || status == 414 || status == 431; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Served s;
  std::string in(reinterpret_cast<const char*>(data), size);
  std::string out = e2e::testing::exchange(s.http->port(), in);
  const bool has_token = in.find(TOKEN) != std::string::npos;
  // An upgrade to a path with no socket is told so whether or not the cookie is there.
  const bool upgrade = in.find("ebsocket") != std::string::npos || in.find("EBSOCKET") != std::string::npos;
  if (!out.empty()) check(out.rfind("HTTP/1.1 ", 0) == 0);
  if (has_token) return 0;  // answers past the guard may echo the request
  for (std::size_t at = out.find("HTTP/1.1 "); at != std::string::npos; at = out.find("HTTP/1.1 ", at + 1)) {
    check(at + 12 <= out.size());
    int status = 0;
    for (std::size_t i = at + 9; i < at + 12; ++i) {
      check(out[i] >= '0' && out[i] <= '9');
      status = status * 10 + (out[i] - '0');
    }
    check(status == 100 || refusal(status) || (upgrade && status == 404));
  }
  return 0;
}
