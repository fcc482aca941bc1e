#include "core/skills/phone_apps/wire.h"

#include "base/pyprint.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

void wire(wiring::Registry& r) {
  r.tool("phone_play_on", [](const json& a) { return phone_play_on(agent::text_arg(a, "query"), agent::text_arg(a, "app")); });
  r.tool("set_device_mode", [](const json& a) { return set_device_mode(agent::text_arg(a, "mode")); });

  r.install(seams::phone_apps, {
                                   .pkg_label = _pkg_label,
                                   .name_ratio = _name_ratio,
                                   .phone_packages = _phone_packages,
                                   .live_labels = _live_labels,
                                   .phones_named = _phones_named,
                                   .phone_app_pkg = _phone_app_pkg,
                                   .phone_app_near = _phone_app_near,
                                   .phone_app_in = _phone_app_in,
                                   .close_name = _close_name,
                                   .phone_app_missing = _phone_app_missing,
                                   .learn_app = _learn_app,
                               });

  r.install(seams::phone_mode,
            {
                .route_on_phone = _route_on_phone,
                .scroll_or_type = _phone_scroll_or_type,
                .call_or_search = _phone_call_or_search,
                .parse_search = _parse_phone_search,
                .try_learned = _try_learned,
                .tool_blocked = _tool_blocked,
                .tool_invented = _tool_invented,
            },
            {
                {"core.agent", "_parse_phone_search",
                 [](const std::vector<pyprint::Value>& a) {
                   return pyprint::Value(_parse_phone_search(a.empty() ? std::string() : a[0].s));
                 }},
            });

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
}

}  // namespace phone_apps
