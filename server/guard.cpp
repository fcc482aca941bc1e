// The session guard: the page's token is exchanged once for an HttpOnly cookie; everything
// else needs the cookie. The cookie is SameSite=Strict, but every port of 127.0.0.1 is the same
// site, so a page on any other local port would send it too: every request must also come from
// the page's own origin, reads included (some make paid speech or run ADB), and only the page
// itself may frame what the server answers.
#include "server/server.h"

#include <openssl/crypto.h>

#include <mutex>

#include "base/text.h"
#include "server/panel_routes.h"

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

namespace {

// The origin a page of this server has when the browser sent the request to it: the host it
// named, which must be a loopback name the server answers on.
std::optional<std::string> own_origin(const Request& req) {
  std::string host = text::ascii_lower(req.header("host").value_or(""));
  std::size_t colon = host.rfind(':');
  std::string name = colon == std::string::npos ? host : host.substr(0, colon);
  if (name != "127.0.0.1" && name != "localhost") return std::nullopt;
  return "http://" + host;
}

// A link or a typed address opening the page, as the browser describes a top-level navigation.
// Frames, embeds and subresources are not navigations of a document.
bool opens_the_page(const Request& req) {
  if ((req.method != "GET" && req.method != "HEAD") || req.path != "/") return false;
  return text::ascii_lower(req.header("sec-fetch-mode").value_or("")) == "navigate" &&
         text::ascii_lower(req.header("sec-fetch-dest").value_or("")) == "document";
}

}  // namespace

bool cross_site(const Request& req) {
  if (auto site = req.header("sec-fetch-site")) {
    std::string s = text::ascii_lower(*site);
    if (s != "same-origin" && s != "none") return true;
  }
  if (auto origin = req.header("origin")) {
    auto own = own_origin(req);
    if (!own || text::ascii_lower(*origin) != *own) return true;
  }
  return false;
}

void own_frames_only(Response& r) {
  static constexpr std::string_view ANCESTORS = "frame-ancestors 'self'";
  bool policy = false;
  for (auto& [name, value] : r.headers) {
    if (!text::ascii_iequals(name, "content-security-policy")) continue;
    policy = true;
    if (value.find("frame-ancestors") == std::string::npos) value.append("; ").append(ANCESTORS);
  }
  if (!policy) r.header("Content-Security-Policy", std::string(ANCESTORS));
  if (!r.get_header("x-frame-options")) r.header("X-Frame-Options", "SAMEORIGIN");
}

std::optional<Response> session_guard(const Context& ctx, const Request& req) {
  // The files of a built site served here, asked for by its sandboxed page: without the cookie,
  // and reads of nothing but the sites' files.
  if (sandboxed_site_read(req)) return std::nullopt;
  if (cross_site(req) && !opens_the_page(req)) return refusal();
  if (ctx.session_ok(req.cookie(SESSION_COOKIE))) return std::nullopt;
  if (req.path == "/") {
    auto k = req.query("k");
    if (ctx.session_ok(k))
      return Response::redirect("/").set_cookie({.name = SESSION_COOKIE, .value = *k});
  }
  return refusal();
}

std::optional<Response> socket_guard(const Context& ctx, const Request& req) {
  if (ctx.session_ok(req.cookie(SESSION_COOKIE)) && !cross_site(req)) return std::nullopt;
  return refusal();
}

}  // namespace server
