// The session guard: the page's token is exchanged once for an HttpOnly cookie; everything
// else needs the cookie.
#include "server/server.h"

#include <openssl/crypto.h>

#include <mutex>

namespace server {

void Context::set_session(std::string token) {
  std::lock_guard<std::mutex> g(mu_);
  session_ = std::move(token);
}

std::string Context::session() const {
  std::lock_guard<std::mutex> g(mu_);
  return session_;
}

bool Context::session_ok(std::optional<std::string_view> token) const {
  if (!token || token->empty()) return false;
  std::lock_guard<std::mutex> g(mu_);
  const std::string& want = session_;
  if (want.empty()) return false;
  if (token->size() != want.size()) return false;
  return CRYPTO_memcmp(token->data(), want.data(), want.size()) == 0;
}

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
