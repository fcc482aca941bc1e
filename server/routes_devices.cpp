// The device panel and its companion-app box: the phones and PCs with the chosen target, the
// choice, the bridge's card, a developer probe that sends one raw action to a companion-app phone,
// and the companion app's installer.
#include <exception>
#include <stdexcept>
#include <string>

#include "base/json_io.h"
#include "base/print.h"
#include "base/text.h"
#include "core/bridge/bridge.h"
#include "base/trace.h"
#include "core/phones/devices.h"
#include "server/panel_routes.h"
#include "server/models.h"
#include "settings/config.h"

namespace server {

namespace {

constexpr std::size_t PROBE_WHOLE_BELOW = 200000;

// The probe's parameters; bad JSON throws the parser's own error.
json probe_params(const std::string& raw) {
  if (raw.empty()) return json::object();
  json_io::Parsed p = json_io::parse_checked(raw, json_io::OUTSIDE_DEPTH);
  if (p.value) return std::move(*p.value);
  if (p.fault == json_io::Parsed::Fault::syntax) json ignored = json::parse(raw);  // throws the parser's error
  throw std::invalid_argument("params is not usable JSON");
}

Response bridge_call(const Request& req) {
  try {
    json params = probe_params(req.args["params"].get<std::string>());
    json out = bridge::call(req.args["dev"].get<std::string>(), req.args["action"].get<std::string>(), params);
    std::string dumped = json_io::dump_line_ascii(out);
    if (dumped.size() < PROBE_WHOLE_BELOW) return Response::json({{"ok", true}, {"result", out}});
    return Response::json({{"ok", true}, {"result", {{"truncated", dumped.substr(0, 2000)}}}});
  } catch (const std::exception& e) {
    return Response::json({{"ok", false}, {"error", text::cut(print::python_form(e), 300)}});
  }
}

// The registry gives a choice of one as its id and none as ""; the panel's record holds lists.
json with_target_lists(json out) {
  for (const char* kind : {"phone", "pc"}) {
    json& t = out["target"][kind];
    if (t.is_string()) t = t.get<std::string>().empty() ? json::array() : json::array({t});
  }
  return out;
}

Response device_list(const Request& req) {
  const std::string& name = config::attrs().ASSISTANT_NAME;
  try {
    json out = with_target_lists(devices::list_all(req.args["fresh"].get<bool>()));
    out["assistant"] = name;
    return Response::json(out);
  } catch (const std::exception& e) {
    std::string why = print::python_form(e);
    print::tagged("api devices", why, 140);
    return Response::json({{"phones", json::array()},
                           {"pcs", json::array()},
                           {"target", {{"phone", ""}, {"pc", ""}}},
                           {"assistant", name},
                           {"error", text::cut(why, 120)}});
  }
}

Response select_device(const Request& req) {
  json ids = json::array();
  for (const json& item : req.model["ids"]) {
    std::string s = item.is_string() ? item.get<std::string>() : item.dump();
    if (!text::strip(s).empty()) ids.push_back(s);
  }
  json meant = ids.empty() ? req.model["id"] : ids;
  std::string said = devices::select(req.model["kind"], meant);
  trace::t("### DEVICE: " + said);
  json out = with_target_lists(devices::list_all());
  out["said"] = said;
  return Response::json(out);
}

}  // namespace

Response bridge_apk(const Context& ctx) {
  fs::path file = ctx.here / "VantorixBridge-debug.apk";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Response::empty(404);
  auto bytes = json_io::read_bytes(file);
  if (!bytes) return Response::empty(404);
  return Response::bytes(std::move(*bytes), "application/vnd.android.package-archive")
      .header("Content-Disposition", "attachment; filename=\"VantorixBridge.apk\"");
}

void add_device_routes(App& app, Context&) {
  // All on the pool: the bridge, the phone inventory (ADB) and a phone's answer may take seconds.
  app.add("GET", "/api/bridge/status", [](const Request&) { return Response::json(bridge::status()); },
          {.name = "bridge_status"});
  app.add("GET", "/api/bridge/call", bridge_call,
          {.query = {{"dev", Kind::text, nullptr, true}, {"action", Kind::text, nullptr, true}, {"params", Kind::text, "{}"}},
           .name = "bridge_call"});
  app.add("GET", "/api/devices", device_list, {.query = {{"fresh", Kind::boolean, false}}, .name = "devices"});
  app.add("POST", "/api/select", select_device, {.model = &models::Pick, .name = "select_device"});
}

void add_bridge_apk_route(App& app, Context& ctx) {
  app.add("GET", "/bridge.apk", [&ctx](const Request&) { return bridge_apk(ctx); }, {.name = "bridge_apk"});
}

}  // namespace server
