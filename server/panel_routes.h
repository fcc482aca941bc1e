#pragma once
// The routes of the page's panels: devices and the companion app, phone pairing over Wi-Fi,
// teaching routines, smart home and built sites; and the static listener that serves the built
// sites and the companion app's installer on the network without the session cookie.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/agent/server_face.h"
#include "server/server.h"

namespace server {

// The panels' usual answer: whether it worked, and the sentence to show.
inline Response answer(bool ok, const std::string& said) { return Response::json({{"ok", ok}, {"said", said}}); }

// ---- route groups
void add_device_routes(App& app, Context& ctx);      // routes_devices.cpp: /api/bridge/status, /api/bridge/call,
                                                     // /api/devices, /api/select
void add_bridge_apk_route(App& app, Context& ctx);   // routes_devices.cpp: /bridge.apk
void add_wifi_routes(App& app, Context& ctx);        // routes_wifi.cpp: /api/phone/...
void add_train_routes(App& app, Context& ctx);       // routes_train.cpp: /api/train/...
void add_site_routes(App& app, Context& ctx);        // routes_sites.cpp: /sites/{slug}, /sites/{slug}/{rel:path}
// The site routes alone. `sandbox`: the page server's, which send a site to the static listener
// while it runs and else put every answer in an origin of its own.
void add_site_files(App& app, bool sandbox);
// A GET or HEAD of the page server's site-file route ("/sites/<slug>/...") while no static
// listener runs. A sandboxed page asks for its own files cross-site and without the cookie; the
// guard lets these through, as the listener would serve them to anyone.
bool sandboxed_site_read(const Request& req);
void add_home_routes(App& app, Context& ctx);        // routes_home.cpp: /api/home...

// ---- devices and the companion app
// "VantorixBridge-debug.apk" of the program folder as the download "VantorixBridge.apk", or 404.
Response bridge_apk(const Context& ctx);

// ---- phone pairing over Wi-Fi
// The IP of the last pairing or connection made through the routes in this run ("" at start).
std::string _last_ip();
void _set_last_ip(const std::string& ip);
// The IP a bare port is completed with: the last one of this run, else the greatest dotted
// address of the known-address file, else "".
std::string _known_ip();
// The characters of a pairing code that are digits, each as its ASCII digit; the first `most`
// of them (one more than a code holds is enough to tell a code that is too long).
std::string _code_digits(const std::string& code, std::size_t most = 7);
// An address with an optional port: a dotted IPv4 address or a host name, then ":" and a port
// from 1 to 65535.
bool _host_address(const std::string& host);
// The connected phones, counted once per hardware serial; 0 when counting fails.
int _phone_count();

// ---- teaching
// "web", "pc" or "phone" for the start request's place.
std::string _train_where(const json& where);
// The sentence for a failed start or save.
std::string _train_why(const std::exception& e);

// ---- the static listener
// Its application: GET and HEAD of "/sites/<slug>/..." and "/bridge.apk", nothing else, every
// answer with "X-Content-Type-Options: nosniff"; a request to 127.0.0.1 is sent on to
// "localhost" at `bound_port`.
void add_static_routes(App& app, const Context& ctx, std::function<unsigned short()> bound_port);

class StaticListener {
 public:
  // Listens on `host` (all interfaces when it is "0.0.0.0") at `port`, or at a port the system
  // picks when that one is taken. Throws when it cannot listen at all. It keeps at most 256
  // connections open (a quarter of the open-files limit when that is less) and lets one that
  // is idle for 5 s go.
  StaticListener(const Context& ctx, const std::string& host, unsigned short port);
  ~StaticListener();
  StaticListener(const StaticListener&) = delete;
  StaticListener& operator=(const StaticListener&) = delete;

  const std::string& host() const { return host_; }
  unsigned short port() const;
  // "host:port".
  std::string address() const;
  void stop();

 private:
  std::string host_;
  std::unique_ptr<App> app_;
  struct Running;
  std::unique_ptr<Running> running_;
};

inline constexpr unsigned short STATIC_PORT = 8000;

// The process's listener: on every interface, or on the loopback address when the setting
// `sites_lan` is false; the skills' links name the port it bound and, on the network, the PC's
// LAN address. Started once; later calls return the same listener. Throws when it cannot listen.
StaticListener& start_static_listener(const Context& ctx);
// Stops the process's listener, if any; the links name port 8000 again.
void stop_static_listener();
// The request's target (path and query) on the process's listener, under "localhost", while it
// runs; no value when it does not.
std::optional<std::string> on_static_listener(const Request& req);
// Where the process's listener answers (port 8000 and no LAN address while it is stopped): the
// server face's slot.
seams::ListenerAddress static_listener_address();
// The PC's address on the local network (the local end of the route to a public address, no
// packet sent), or "" when it has none.
std::string _lan_ip();

}  // namespace server
