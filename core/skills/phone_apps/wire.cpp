#include "core/skills/phone_apps/wire.h"

#include "core/agent/app_neighbours.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_neighbours.h"
#include "core/agent/router_neighbours.h"
#include "core/agent/search_neighbours.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

void wire(wiring::Registry& r) {
  // Labels, names and the phone's app list.
  agent::_pkg_label.set([](const std::string& p) { return _pkg_label(p); });
  agent::_pkg_names.set([](const std::string& p) { return _pkg_names(p); });
  agent::_name_ratio.set([](const std::string& a, const std::string& b) { return _name_ratio(a, b); });
  agent::_pkg_for_spoken.set(
      [](const std::string& n, const Words& pkgs, bool exact) { return _pkg_for_spoken(n, pkgs, exact); });
  agent::_live_labels.set([] { return _live_labels(); });
  agent::set_phone_packages([] { return _phone_packages(); });
  agent::_front_app_label.set([] { return _front_app_label(); });

  // Spoken names to apps, the missing-app offer and what its answer teaches.
  agent::_phone_app_pkg.set([](const std::string& n) { return _phone_app_pkg(n); });
  agent::_phone_app_near.set([](const std::string& n) { return _phone_app_near(n); });
  agent::_phone_app_in.set([](const std::string& low) { return _phone_app_in(low); });
  agent::_close_name.set([](const std::string& low) { return _close_name(low); });
  agent::_phone_app_missing.set([](const std::string& n, const std::string& verb) { return _phone_app_missing(n, verb); });
  agent::_learn_app.set([](const std::string& spoken, const std::string& label) { _learn_app(spoken, label); });

  r.warm("phone_apps.patterns", [] {
    (void)_phone_app_in("");
    (void)_close_name("");
    (void)_pkg_tokens("a.b");
  });
}

}  // namespace phone_apps
