// The Wi-Fi panel: pairing a phone that offers wireless debugging, connecting to a phone's ADB
// port on the network (a bare port completed with the last known IP), moving phones on a cable to
// Wi-Fi, and finding the phones of the network again. The ADB work is the phone layer's.
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/printf.h>

#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/trace.h"
#include "core/phones/phones.h"
#include "core/phones/wifi_adb.h"
#include "server/models.h"
#include "server/panel_routes.h"

namespace server {

namespace {

std::mutex g_last_mu;
std::string g_last_ip;


std::string ip_part(const std::string& host) { return host.substr(0, host.find(':')); }

constexpr const char* PAIR_ADDRESS =
    "Enter the full address from the pairing window -- IP:PORT (for example 192.168.0.25:37123).";

std::string not_understood(const std::string& host) {
  return fmt::sprintf(
      "I could not understand '%s'. Enter the full address -- for example 192.168.0.25:43647 -- or just the port.", host);
}

Response phone_pair(const Request& req) {
  std::string host = text::strip(req.model["host"].get<std::string>());
  std::string code = _code_digits(req.model["code"].get<std::string>());
  // The address goes to ADB as an argument of its own: anything but an address is refused here.
  if (host.find(':') == std::string::npos || !_host_address(host)) return answer(false, PAIR_ADDRESS);
  if (code.size() != 6) return answer(false, "Enter the 6-digit pairing code.");
  auto [ok, out] = wifi_adb::pair(host, code);
  if (ok) _set_last_ip(ip_part(host));
  trace::t(fmt::sprintf("### WIFI: pair %s -> %s", ip_part(host), ok ? std::string("ok") : text::cut(out, 80)));
  if (ok)
    return answer(true, "Paired. Now enter the IP:PORT from the main 'Wireless debugging' screen and press CONNECT -- "
                        "that port is a different one.");
  return answer(false, out.empty() ? std::string("Pairing failed.") : text::cut(out, 200));
}

Response phone_connect(const Request& req) {
  std::string host = text::strip(req.model["host"].get<std::string>());
  if (host.empty()) return answer(false, "Enter IP:PORT.");
  if (text::isdigit(host)) {
    std::string ip = _known_ip();
    if (ip.empty())
      return answer(false, "That is only a port. PAIR first, or enter the full address -- for example 192.168.0.25:" + host);
    host = ip + ":" + _code_digits(host);
  }
  if (!_host_address(host)) return answer(false, not_understood(host));
  auto [ok, out] = wifi_adb::connect(host);
  if (ok) _set_last_ip(ip_part(host));
  else if (text::contains(text::lower(out), "resolve host")) out = not_understood(host);
  int n = _phone_count();
  trace::t(fmt::sprintf("### WIFI: connect %s -> %s", ip_part(host), ok ? std::string("ok") : text::cut(out, 80)));
  if (ok) return Response::json({{"ok", true}, {"said", fmt::sprintf("Connected. %d phone(s) connected now.", n)}, {"count", n}});
  return answer(false, out.empty() ? std::string("Could not connect.") : text::cut(out, 200));
}

Response phone_usb_to_wifi(const Request& req) {
  std::string want = text::strip(req.model["serial"].get<std::string>());
  std::vector<std::string> ids;
  if (!want.empty()) {
    ids = {want};
  } else {
    try {
      ids = wifi_adb::usb_serials();
    } catch (const std::exception& e) {
      return answer(false, text::cut(print::python_form(e), 160));
    }
  }
  if (ids.empty())
    return answer(false, "No phone is connected by CABLE. Connect one over USB first and allow 'USB debugging' on the phone.");
  std::vector<std::string> moved, failed;
  for (const std::string& id : ids) {
    try {
      if (auto addr = wifi_adb::to_wifi(id)) moved.push_back(*addr);
      else failed.push_back(id);
    } catch (const std::exception& e) {
      failed.push_back(id);
      trace::t(fmt::sprintf("### WIFI: usb->wifi %s phata -- %s", id, text::cut(print::python_form(e), 80)));
    }
  }
  int n = _phone_count();
  trace::t(fmt::sprintf("### WIFI: usb->wifi %d gaye, %d nahi", static_cast<int>(moved.size()), static_cast<int>(failed.size())));
  if (moved.empty())
    return answer(false, "Could not move to WiFi. Check that the phone is on the same WiFi as this PC and that USB "
                         "debugging is allowed.");
  std::vector<std::string> ips;
  for (const std::string& a : moved) ips.push_back(ip_part(a));
  std::string said = fmt::sprintf("%d phone(s) moved to WiFi (%s). You can unplug the cable now.",
                                  static_cast<int>(moved.size()), text::join(ips, ", "));
  if (!failed.empty()) said += fmt::sprintf(" %d could not move.", static_cast<int>(failed.size()));
  return Response::json({{"ok", true}, {"said", said}, {"count", n}});
}

Response phone_rejoin(const Request&) {
  std::vector<std::string> found;
  try {
    found = wifi_adb::scan_and_connect();
  } catch (const std::exception& e) {
    return answer(false, text::cut(print::python_form(e), 160));
  }
  int n = _phone_count();
  trace::t(fmt::sprintf("### WIFI: rejoin -> %d jude", n));
  return Response::json({{"ok", true}, {"said", fmt::sprintf("%d phone(s) connected.", n)}, {"count", n}, {"found", found}});
}

}  // namespace

std::string _last_ip() {
  std::lock_guard<std::mutex> g(g_last_mu);
  return g_last_ip;
}

void _set_last_ip(const std::string& ip) {
  std::lock_guard<std::mutex> g(g_last_mu);
  g_last_ip = ip;
}

std::string _known_ip() {
  std::string last = _last_ip();
  if (!last.empty()) return last;
  try {
    std::vector<std::string> known = wifi_adb::_load_known();
    for (auto it = known.rbegin(); it != known.rend(); ++it) {
      std::string ip = ip_part(*it);
      if (text::count(ip, ".") == 3) return ip;
    }
  } catch (const std::exception&) {
    // an unreadable list knows no IP
  }
  return "";
}

std::string _code_digits(const std::string& code, std::size_t most) {
  std::string out;
  for (char32_t c : text::to_u32(code)) {
    if (out.size() >= most) break;
    int d = text::digit_value(c);
    if (d >= 0) out += static_cast<char>('0' + d);
  }
  return out;
}

bool _host_address(const std::string& host) {
  static const re::Pattern ADDRESS(R"([A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?(?::[0-9]{1,5})?)");
  if (!ADDRESS.fullmatch(host)) return false;
  std::size_t colon = host.find(':');
  if (colon == std::string::npos) return true;
  long port = std::stol(host.substr(colon + 1));
  return port >= 1 && port <= 65535;
}

int _phone_count() {
  try {
    return static_cast<int>(phones::unique_devices().size());
  } catch (const std::exception&) {
    return 0;
  }
}

void add_wifi_routes(App& app, Context&) {
  // On the pool as a whole: each runs ADB for up to a minute, and the phone count lists devices.
  app.add("POST", "/api/phone/pair", phone_pair, {.model = &models::WifiPair, .name = "phone_pair"});
  app.add("POST", "/api/phone/connect", phone_connect, {.model = &models::WifiConnect, .name = "phone_connect"});
  app.add("POST", "/api/phone/usb-to-wifi", phone_usb_to_wifi, {.model = &models::WifiUsb, .name = "phone_usb_to_wifi"});
  app.add("POST", "/api/phone/rejoin", phone_rejoin, {.name = "phone_rejoin"});
}

}  // namespace server
