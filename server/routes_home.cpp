// The smart-home panel: the device list, adding and removing devices, finding WiZ bulbs on the
// network, and switching a device from its buttons. Opening a lock is left to the spoken command,
// which asks for a yes first.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <fmt/printf.h>

#include "base/text.h"
#include "core/skills/smart_home/smarthome.h"
#include "server/models.h"
#include "server/panel_routes.h"

namespace server {

namespace {

json summaries() {
  json out = json::array();
  for (json& row : smarthome::status_list()) out.push_back(std::move(row));
  return out;
}

Response with_devices(const smarthome::Result& r) {
  return Response::json({{"ok", r.first}, {"said", r.second}, {"devices", summaries()}});
}

// A panel action is a turn of its own: the door question of the spoken turn before it no longer
// waits for its yes, as after any other turn.
void drop_door_question() { smarthome::set_pending(smarthome::Pending{}); }

bool name_taken(const std::vector<json>& devs, const std::string& name) {
  for (const json& d : devs)
    if (text::lower(smarthome::field(d, "name")) == text::lower(name)) return true;
  return false;
}

Response home_find(const Request&) {
  drop_door_question();
  std::vector<std::string> found = smarthome::discover_wiz();
  std::vector<std::string> stored_ips;
  for (const json& d : smarthome::devices()) stored_ips.push_back(smarthome::field(d, "ip"));
  int added = 0;
  for (const std::string& ip : found) {
    if (std::find(stored_ips.begin(), stored_ips.end(), ip) != stored_ips.end()) continue;
    // The next number, raised past a name in use, so that a found bulb never replaces a device.
    std::vector<json> devs = smarthome::devices();
    std::size_t n = devs.size() + 1;
    while (name_taken(devs, fmt::sprintf("bulb %d", n))) ++n;
    (void)smarthome::add(fmt::sprintf("bulb %d", n), "wiz", ip);
    stored_ips.push_back(ip);
    ++added;
  }
  std::string said = found.empty() ? std::string("No WiZ bulbs answered on this WiFi, sir.")
                                   : fmt::sprintf("Found %d WiZ bulb(s), sir.", static_cast<int>(found.size()));
  return Response::json({{"ok", !found.empty()}, {"said", said}, {"added", added}, {"devices", summaries()}});
}

Response home_do(const Request& req) {
  drop_door_question();
  std::string wanted = text::lower(text::strip(req.model["name"].get<std::string>()));
  json dev;
  for (const json& d : smarthome::devices()) {
    if (text::lower(smarthome::field(d, "name")) == wanted) {
      dev = d;
      break;
    }
  }
  if (dev.is_null()) return Response::json({{"ok", false}, {"said", "No such device, sir."}});
  const std::string name = smarthome::field(dev, "name");
  const std::string action = text::lower(req.model["action"].get<std::string>());
  // "on" would open a lock as "open" does: both wait for the spoken yes.
  const bool lock = smarthome::field(dev, "kind") == "lock";
  if (!(action == "off" || action == "close" || (action == "on" && !lock)))
    return Response::json(
        {{"ok", false}, {"said", fmt::sprintf("Say 'open the %s' to open it, sir -- I confirm doors first.", name)}});
  try {
    (void)smarthome::_do(dev, action);
  } catch (const std::exception& e) {
    return Response::json(
        {{"ok", false}, {"said", fmt::sprintf("I could not reach the %s, sir -- %s.", name, text::cut(e.what(), 80))}});
  }
  return Response::json({{"ok", true}, {"said", smarthome::_label(action, dev, std::nullopt, std::nullopt)}});
}

}  // namespace

void add_home_routes(App& app, Context&) {
  // On the pool: the device file, and the network for the search and the switching.
  app.add("GET", "/api/home", [](const Request&) { return Response::json({{"devices", summaries()}}); },
          {.name = "home_list"});
  app.add("POST", "/api/home/add", [](const Request& req) {
    drop_door_question();
    const json& m = req.model;
    return with_devices(smarthome::add(m["name"].get<std::string>(), m["type"].get<std::string>(),
                                       m["addr"].get<std::string>(), m["addr2"].get<std::string>()));
  }, {.model = &models::HomeDev, .name = "home_add"});
  app.add("POST", "/api/home/remove", [](const Request& req) {
    drop_door_question();
    return with_devices(smarthome::remove(req.model["name"].get<std::string>()));
  }, {.model = &models::HomeDev, .name = "home_remove"});
  app.add("POST", "/api/home/find", home_find, {.name = "home_find"});
  app.add("POST", "/api/home/do", home_do, {.model = &models::HomeDev, .name = "home_do"});
}

}  // namespace server
