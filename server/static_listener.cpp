// The static listener: the built sites and the companion app's installer for browsers and phones
// that hold no session cookie, on a port of its own (8000 when free). It serves files only, so a
// built page on it is another site than the assistant's page and cannot reach the API.
#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/text.h"
#include "core/agent/server_face.h"
#include "core/bridge/bridge.h"
#include "platform/limits.h"
#include "server/panel_routes.h"
#include "server/serve.h"
#include "settings/config.h"

namespace server {

namespace {

Response nosniff(Response r) {
  r.header("X-Content-Type-Options", "nosniff");
  return r;
}

// The route's answer with the header, whatever it is (a failure too).
Handler guarded(Handler h) {
  return [h = std::move(h)](const Request& req) {
    try {
      return nosniff(h(req));
    } catch (...) {
      return nosniff(Response::empty(404));
    }
  };
}

// Anyone on the network may open connections here, and every one of them takes a descriptor from
// the budget the page server draws on too: the listener keeps to a share of it, and drops an idle
// connection soon (a browser opens a new one when it needs it).
constexpr unsigned long MOST_CONNECTIONS = 256;
constexpr std::chrono::seconds IDLE_FOR{5};

std::size_t connection_bound() {
  const unsigned long limit = platform::open_files_limit();
  if (limit == 0) return MOST_CONNECTIONS;
  return std::max(1UL, std::min(MOST_CONNECTIONS, limit / 4));
}

std::mutex g_mu;
std::unique_ptr<StaticListener> g_listener;
// The bound port, and whether the listener answers on the network; kept beside the listener.
int g_port = 0;
bool g_lan = false;

// The target on the listener at `port` under "localhost": an address of ours alone, the port
// and a path, never text of the request's that could name another host.
std::string listener_location(unsigned short port, std::string_view target) {
  std::string location = "http://localhost:" + std::to_string(port);
  if (!text::startswith(target, "/")) location += "/";
  location += target;
  return location;
}

}  // namespace

void add_static_routes(App& app, const Context& ctx, std::function<unsigned short()> bound_port) {
  // A page at 127.0.0.1 would be the same site as the assistant's own page, and its requests
  // would carry the session cookie: built pages are served under "localhost" only. The new
  // address is ours alone: the port we listen on and a path, never text of the request's that
  // could name another host.
  app.set_middleware([bound_port = std::move(bound_port)](const Request& req) -> std::optional<Response> {
    std::string host = text::ascii_lower(req.header("host").value_or(""));
    if (auto colon = host.rfind(':'); colon != std::string::npos) host.resize(colon);
    if (host != "127.0.0.1") return std::nullopt;
    return nosniff(Response::redirect(listener_location(bound_port(), req.target), 307));
  });
  App sites;
  add_site_files(sites, /*sandbox=*/false);
  for (const App::Route& r : sites.routes()) app.add("GET", r.path, guarded(r.handler), r.options);
  app.add("GET", "/bridge.apk", guarded([&ctx](const Request&) { return bridge_apk(ctx); }), {.name = "bridge_apk"});
  // Every other path and method: no listing, no API, nothing else.
  app.add("*", "/{rest:path}", [](const Request&) { return nosniff(Response::empty(404)); }, {.pool = false});
}

struct StaticListener::Running {
  explicit Running(const App& app) : http(app) {}
  Server http;
};

StaticListener::StaticListener(const Context& ctx, const std::string& host, unsigned short port)
    : host_(host), app_(std::make_unique<App>("Vantorix sites")) {
  add_static_routes(*app_, ctx, [this] { return this->port(); });
  ServeOptions o;
  o.host = host;
  o.port = port;
  o.pool_threads = 4;
  o.idle_timeout = IDLE_FOR;
  o.max_connections = connection_bound();
  running_ = std::make_unique<Running>(*app_);
  try {
    running_->http.start(o);
  } catch (const std::exception&) {
    if (port == 0) throw;
    // The preferred port is taken (the developer server, another program): any free one serves.
    running_ = std::make_unique<Running>(*app_);
    o.port = 0;
    running_->http.start(o);
  }
}

StaticListener::~StaticListener() { stop(); }

unsigned short StaticListener::port() const { return running_ ? running_->http.port() : 0; }

std::string StaticListener::address() const { return host_ + ":" + std::to_string(port()); }

void StaticListener::stop() {
  if (running_) running_->http.stop();
}

std::string _lan_ip() {
  std::string ip = bridge::lan_ip();
  return ip == "127.0.0.1" ? "" : ip;
}

StaticListener& start_static_listener(const Context& ctx) {
  std::lock_guard<std::mutex> g(g_mu);
  if (g_listener) return *g_listener;
  const bool lan = config::flag_on("sites_lan", true);
  // `sites_port` moves it off 8000 (tests that run the program beside the developer server).
  long want = STATIC_PORT;
  try {
    json v = config::get("sites_port", static_cast<int>(STATIC_PORT));
    if (v.is_number_integer()) want = v.get<long>();
    else if (v.is_string()) want = std::stol(v.get<std::string>());
  } catch (const std::exception&) {
    want = STATIC_PORT;
  }
  if (want < 0 || want > 65535) want = STATIC_PORT;
  g_listener = std::make_unique<StaticListener>(ctx, lan ? "0.0.0.0" : "127.0.0.1", static_cast<unsigned short>(want));
  g_port = g_listener->port();
  g_lan = lan;
  return *g_listener;
}

void stop_static_listener() {
  std::unique_ptr<StaticListener> gone;
  {
    std::lock_guard<std::mutex> g(g_mu);
    gone = std::move(g_listener);
  }
  if (gone) gone->stop();
}

std::optional<std::string> on_static_listener(const Request& req) {
  int port = 0;
  {
    std::lock_guard<std::mutex> g(g_mu);
    if (!g_listener) return std::nullopt;
    port = g_port;
  }
  return listener_location(static_cast<unsigned short>(port), req.target);
}

seams::ListenerAddress static_listener_address() {
  int port = 0;
  bool lan = false;
  {
    std::lock_guard<std::mutex> g(g_mu);
    if (!g_listener) return {};
    port = g_port;
    lan = g_lan;
  }
  return {port, lan ? _lan_ip() : ""};
}

}  // namespace server
