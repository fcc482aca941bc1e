// The session guard: the page's token is exchanged once for an HttpOnly cookie; everything
// else needs the cookie.
#include "server/server.h"

namespace server {

Response refusal() {
  return Response::text("Vantorix is running. Open it from the Vantorix window.", 403)
      .header("Cache-Control", "no-store");
}

std::optional<Response> session_guard(const Context& ctx, const Request& req) {
  if (ctx.session_ok(req.cookie(SESSION_COOKIE))) return std::nullopt;
  if (req.path == "/") {
    auto k = req.query("k");
    if (ctx.session_ok(k))
      return Response::redirect("/").set_cookie({.name = SESSION_COOKIE, .value = *k});
  }
  return refusal();
}

}  // namespace server
