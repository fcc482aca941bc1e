#include "core/skills/phone_apps/wire.h"

#include "base/pyprint.h"
#include "core/agent/app_neighbours.h"
#include "core/agent/loop_neighbours.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_neighbours.h"
#include "core/agent/router_neighbours.h"
#include "core/agent/search_neighbours.h"
#include "core/screen/scan.h"
#include "core/skills/phone_apps/phone_apps.h"
#include "core/skills/search/search.h"

namespace phone_apps {

void wire(wiring::Registry& r) {
  r.tool("phone_play_on", [](const json& a) { return phone_play_on(agent::text_arg(a, "query"), agent::text_arg(a, "app")); });
  r.tool("set_device_mode", [](const json& a) { return set_device_mode(agent::text_arg(a, "mode")); });

  // Labels, names and the phone's app list.
  agent::_pkg_label.set([](const std::string& p) { return _pkg_label(p); });
  screen::universal_scanner::PKG_LABEL_FN = [](const std::string& p) { return _pkg_label(p); };
  agent::_pkg_names.set([](const std::string& p) { return _pkg_names(p); });
  agent::_name_ratio.set([](const std::string& a, const std::string& b) { return _name_ratio(a, b); });
  agent::_pkg_for_spoken.set(
      [](const std::string& n, const Words& pkgs, bool exact) { return _pkg_for_spoken(n, pkgs, exact); });
  agent::_live_labels.set([] { return _live_labels(); });
  agent::set_phone_packages([] { return _phone_packages(); });
  agent::_front_app_label.set([] { return _front_app_label(); });
  agent::_phones_named.set([](const std::string& n, const json& rows) { return _phones_named(n, rows); });

  // Spoken names to apps, the missing-app offer and what its answer teaches.
  agent::_phone_app_pkg.set([](const std::string& n) { return _phone_app_pkg(n); });
  agent::_phone_app_near.set([](const std::string& n) { return _phone_app_near(n); });
  agent::_phone_app_in.set([](const std::string& low) { return _phone_app_in(low); });
  agent::_close_name.set([](const std::string& low) { return _close_name(low); });
  agent::_phone_app_missing.set([](const std::string& n, const std::string& verb) { return _phone_app_missing(n, verb); });
  agent::_learn_app.set([](const std::string& spoken, const std::string& label) { _learn_app(spoken, label); });

  // Music in an app; the in-app search's result opener reads the same pause test.
  agent::_parse_play_on_app.set([](const std::string& low) { return _parse_play_on_app(low); });
  search::_is_playing.set([](const Items& items) { return _is_playing(items); });

  // The router's phone-mode steps and routines.
  agent::_route_on_phone.set([](const std::string& rest) { return _route_on_phone(rest); });
  agent::_phone_scroll_or_type.set([](const std::string& o, const std::string& l) { return _phone_scroll_or_type(o, l); });
  agent::_phone_call_or_search.set([](const std::string& o, const std::string& l) { return _phone_call_or_search(o, l); });
  agent::_parse_phone_search.set([](const std::string& o) -> agent::TextPair { return _parse_phone_search(o); });
  agent::_type_here_text.set([](const std::string& o) { return _type_here_text(o); });
  agent::_strip_where.set([](const std::string& t, const std::string& name) { return _strip_where(t, name); });
  agent::_try_learned.set([](const std::string& t) { return _try_learned(t); });

  // The guards on the model's tool calls.
  agent::_tool_blocked.set([](const std::string& name) { return _tool_blocked(name); });
  agent::_tool_invented.set([](const std::string& name, const json& args) { return _tool_invented(name, args); });

  r.warm("phone_apps.patterns", [] {
    (void)_phone_app_in("");
    (void)_close_name("");
    (void)_pkg_tokens("a.b");
    (void)_type_here_text("type a");
    (void)_parse_play_on_app("play a on spotify");
    (void)_parse_phone_search("search a");
    (void)_strip_where("a", "b");
    (void)_first_result_row({}, "");
    (void)_phones_named("the 2467 phone", json::array());
  });
  r.probe("core.agent", "_parse_phone_search", [](const std::vector<pyprint::Value>& a) {
    return pyprint::Value(_parse_phone_search(a.empty() ? std::string() : a[0].s));
  });
}

}  // namespace phone_apps
