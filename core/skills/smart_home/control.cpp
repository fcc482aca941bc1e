/*
 * Carries out one action on one device and words the result. _do() picks the route from the
 * device's type: a UDP message to a WiZ bulb, an HTTP call to a relay, or a Tuya client object. It
 * returns in Given whether a percent and a colour went along, which _label() can then mention.
 * Failures travel as exceptions, so callers must catch them. UDP_FN and HTTP_FN, when set, replace
 * the network, while TUYA_LIB has to be set before a Tuya device can be used at all.
 */
#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/printf.h>

#include "base/http.h"
#include "base/json_io.h"
#include "base/pyprint.h"
#include "base/text.h"
#include "core/skills/smart_home/smarthome.h"
#include "platform/udp.h"
#include "settings/config.h"

namespace smarthome {

namespace {

// An absent key and a null both count as missing. An empty string is not caught here.
std::string required(const json& dev, const char* key) {
  if (!dev.is_object() || !dev.contains(key) || dev[key].is_null()) {
    throw DeviceError(fmt::sprintf("the device has no %s", key));
  }
  return field(dev, key);
}

// A string is taken bare, without quotes; other values are written in Python style, so an error
// object reads {'code': -32600}.
std::string as_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return pyprint::repr(pyprint::from_json(v));
}

}  // namespace

json _udp(const std::string& ip, const json& payload, double timeout) {
  if (UDP_FN) return UDP_FN(ip, payload);
  platform::UdpSocket sock;
  sock.send_to(ip, WIZ_PORT, json_io::dump_line_ascii(payload));
  using clock = std::chrono::steady_clock;
  // One deadline for the whole wait. The time left is worked out again on each pass, so stray
  // datagrams cannot prolong it: with 1.5 s, one that arrives after 1.0 s leaves 0.5 s.
  const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(timeout));
  std::optional<platform::Datagram> got;
  // Only the bulb's own address answers for it; anything else on the network is passed over.
  while (!got) {
    double left = std::chrono::duration<double>(end - clock::now()).count();
    if (left <= 0) throw DeviceError("timed out");
    got = sock.receive(left);
    if (!got) throw DeviceError("timed out");
    if (got->from_ip != ip) got.reset();
  }
  // Bytes dropped from a reply could turn its error into an empty one, so a reply that is not
  // UTF-8 is refused whole.
  if (!text::valid_utf8(got->bytes)) throw DeviceError("the bulb's reply is not valid UTF-8");
  // An empty datagram is read as {} and so is not a JSON error; _do() then rejects it as an empty
  // reply.
  auto parsed = json_io::parse(got->bytes.empty() ? "{}" : got->bytes, json_io::OUTSIDE_DEPTH);
  if (!parsed) throw DeviceError("the bulb's reply is not JSON");
  return *parsed;
}

std::vector<std::string> discover_wiz(double wait) {
  std::vector<std::string> found;
  if (UDP_FN) {
    // The hook is asked with the word "discover" in place of an address; a result that is not an
    // array gives an empty list.
    json r = UDP_FN("discover", json::object());
    if (r.is_array()) {
      for (const json& a : r) found.push_back(as_text(a));
    }
    return found;
  }
  using clock = std::chrono::steady_clock;
  platform::UdpSocket sock;
  sock.allow_broadcast();
  const std::string msg = json_io::dump_line_ascii(json{{"method", "getPilot"}, {"params", json::object()}});
  auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(wait));
  sock.send_to(WIZ_BROADCAST, WIZ_PORT, msg);
  while (clock::now() < end) {
    // UDP may lose a message, so the question goes out again after each quiet 0.4 s. The last wait
    // is not cut to the deadline: with wait = 1.0 and no answers, the waits end near 0.4, 0.8 and
    // 1.2 s.
    auto got = sock.receive(0.4);
    if (!got) {
      sock.send_to(WIZ_BROADCAST, WIZ_PORT, msg);
      continue;
    }
    // A bulb can answer more than one of the repeated questions, so an address is added only the
    // first time.
    if (std::find(found.begin(), found.end(), got->from_ip) == found.end()) found.push_back(got->from_ip);
  }
  return found;
}

std::optional<long> _http(const std::string& url, const std::string& method) {
  if (HTTP_FN) return HTTP_FN(url, method);
  http::Request req;
  req.method = method;
  req.url = url;
  req.timeout = std::chrono::milliseconds(6000);
  req.total_timeout = std::chrono::milliseconds(6000);
  http::Response r = http::send(req);
  // Only a missing answer throws here. A status such as 500 is returned, and _do() judges it.
  if (!r.answered()) throw DeviceError(r.error.empty() ? "the relay did not answer" : r.error);
  return r.status;
}

Given _tuya(const json& dev, bool on, std::optional<int> pct, std::optional<Rgb> rgb) {
  if (!TUYA_LIB) {
    throw DeviceError("the Tuya helper is not installed (install a Tuya local-protocol client and restart)");
  }
  std::string ver = field(dev, "version");
  // Used when the device stores no version; a stored one has to parse as a number.
  double version = 3.3;
  if (!ver.empty()) {
    try {
      version = std::stod(ver);
    } catch (const std::exception&) {
      throw DeviceError(fmt::sprintf("bad Tuya version %s", ver));
    }
  }
  auto d = TUYA_LIB(field(dev, "kind") == "light", required(dev, "dev_id"), required(dev, "ip"),
                    required(dev, "local_key"));
  d->set_version(version);
  Given given;
  // Brightness is set on the way off as well, but it is reported only when the device is being
  // switched on. An outlet without brightness leaves given.pct empty, so the reply does not claim
  // it.
  if (pct && d->has_brightness()) {
    d->set_brightness_percentage(*pct);
    if (on) given.pct = pct;
  }
  if (on && rgb && d->has_colour()) {
    d->set_colour(*rgb, pct);
    given.rgb = rgb;
  }
  // Switching comes last, after brightness and colour have been set.
  if (on) {
    d->turn_on();
  } else {
    d->turn_off();
  }
  return given;
}

Given _do(const json& dev, const std::string& action, std::optional<int> pct, std::optional<Rgb> rgb) {
  std::string t = field(dev, "type");
  const bool lock = field(dev, "kind") == "lock";
  // A lock's ON/OPEN address opens the door: only an "open" (after its yes) may call it.
  if (lock && action != "open" && action != "close" && action != "off")
    throw DeviceError("a door lock only opens after its own question");
  // For a lock only "open" is on, so "close" and "off" both lead to the closing side. Elsewhere
  // "open" and "dim" switch on too, and any other action switches off.
  bool on = lock ? action == "open" : action == "on" || action == "open" || action == "dim";
  Given given;
  if (t == "wiz") {
    json params = json::object();
    params["state"] = on;
    if (on && pct) {
      // The bulb is sent 10 to 100: 5 becomes 10 and 250 becomes 100, while given keeps the number
      // that was asked for.
      params["dimming"] = std::max(10, std::min(100, *pct));
      given.pct = pct;
    }
    if (on && rgb) {
      params["r"] = (*rgb)[0];
      params["g"] = (*rgb)[1];
      params["b"] = (*rgb)[2];
      given.rgb = rgb;
    }
    json reply = _udp(required(dev, "ip"), json{{"method", "setPilot"}, {"params", params}}, 1.5);
    // A bulb that took the command says so in an object; nothing, or anything else, is no answer.
    if (!reply.is_object()) throw DeviceError("the bulb's reply is not an object");
    if (reply.empty()) throw DeviceError("the bulb sent an empty reply");
    // An error member that is present but empty, such as "" or false, does not count as a failure.
    if (reply.contains("error") && !config::is_empty(reply["error"])) {
      throw DeviceError(text::cut(as_text(reply["error"]), 80));
    }
  } else if (t == "webhook") {
    std::string url = field(dev, on ? "on_url" : "off_url");
    if (url.empty()) throw DeviceError(fmt::sprintf("no %s URL is set", on ? "ON/OPEN" : "OFF/CLOSE"));
    std::string method = field(dev, "method");
    auto status = _http(url, method.empty() ? "GET" : method);
    // A missing status, 0 and anything below 400 pass, so a redirect such as 302 is a success.
    if (status && *status != 0 && *status >= 400) throw DeviceError(fmt::sprintf("the relay answered %d", *status));
  } else if (t == "tuya") {
    given = _tuya(dev, on, pct, rgb);
  } else {
    throw DeviceError("unknown device type");
  }
  return given;
}

// Percent and colour are mentioned only for switching on. An action other than the first three,
// "dim" included, is worded as on.
std::string _label(const std::string& action, const json& dev, std::optional<int> pct, std::optional<Rgb> rgb) {
  std::string n = field(dev, "name");
  if (action == "open") return fmt::sprintf("Opened the %s, sir.", n);
  if (action == "close") return fmt::sprintf("Locked the %s, sir.", n);
  if (action == "off") return fmt::sprintf("Turned off the %s, sir.", n);
  std::string extra = pct ? fmt::sprintf(" at %d percent", *pct) : "";
  if (rgb) extra += " in colour";
  return fmt::sprintf("Turned on the %s%s, sir.", n, extra);
}

}  // namespace smarthome
