// The session guard: the page's token is exchanged once for an HttpOnly cookie; everything
// else needs the cookie. The cookie is SameSite=Strict, but every port of 127.0.0.1 is the same
// site, so a page on any other local port would send it too: every request must also come from
// the page's own origin, reads included (some make paid speech or run ADB), and only the page
// itself may frame what the server answers. A link from another page does not open the page
// either: loading it starts the live voice, the phones and the microphone, for whoever asked.
#include "server/server.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <mutex>

#include "base/base64.h"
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

std::optional<Response> exchange(const Context& ctx, const Request& req) {
  if (req.path != "/") return std::nullopt;
  auto k = req.query("k");
  if (!ctx.session_ok(k)) return std::nullopt;
  return Response::redirect("/").set_cookie({.name = SESSION_COOKIE, .value = *k});
}

constexpr std::string_view OPENED_STYLE =
    "html{background:#03050a;color:#fff7e6;font:17px/1.5 system-ui,sans-serif}"
    "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center}"
    "main{max-width:30rem;margin:1rem;padding:2rem 2.2rem;border:1px solid rgba(34,220,255,.30);"
    "background:rgba(34,220,255,.07);text-align:center}"
    "h1{margin:0 0 .8rem;color:#22dcff;font-size:1.2rem;letter-spacing:.35em}"
    "p{margin:0;color:rgba(255,247,230,.8)}"
    "a{display:inline-block;margin-top:1.4rem;padding:.55rem 1.5rem;border:1px solid #22dcff;"
    "color:#d6f8ff;text-decoration:none;letter-spacing:.08em}"
    "a:hover,a:focus{background:rgba(34,220,255,.18)}";

}  // namespace

Response opened_by_another_page() {
  static const std::string policy = [] {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(OPENED_STYLE.data()), OPENED_STYLE.size(), digest);
    std::string hash = base64::encode({reinterpret_cast<const char*>(digest), sizeof digest});
    return "default-src 'none'; style-src 'sha256-" + hash +
           "'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
  }();
  static const std::string page =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Vantorix</title><style>" + std::string(OPENED_STYLE) + "</style></head><body><main>"
      "<h1>VANTORIX</h1>"
      "<p>Another page opened this window, so Vantorix has not started here. Nothing in it listens, "
      "speaks or reaches your devices.</p>"
      "<a href=\"/\">Open Vantorix</a>"
      "</main></body></html>";
  return Response::html(page)
      .header("Cache-Control", "no-store")
      .header("Content-Security-Policy", policy)
      .header("X-Frame-Options", "DENY");
}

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
  if (cross_site(req)) {
    if (!opens_the_page(req)) return refusal();
    // The token still leaves the address first; the redirect's request is of the same chain,
    // so it gets the small page too.
    if (auto exchanged = exchange(ctx, req)) return exchanged;
    return opened_by_another_page();
  }
  if (ctx.session_ok(req.cookie(SESSION_COOKIE))) return std::nullopt;
  if (auto exchanged = exchange(ctx, req)) return exchanged;
  return refusal();
}

std::optional<Response> socket_guard(const Context& ctx, const Request& req) {
  if (ctx.session_ok(req.cookie(SESSION_COOKIE)) && !cross_site(req)) return std::nullopt;
  return refusal();
}

}  // namespace server
