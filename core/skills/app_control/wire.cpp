#include "core/skills/app_control/wire.h"

#include "core/agent/app_control_face.h"
#include "core/agent/neighbours.h"
#include "core/pc/pc.h"
#include "core/skills/app_control/app_control.h"

namespace app_control {

void wire(wiring::Registry& r) {
  r.tool("phone_target", [](const json&) { return phone_target(); });
  r.tool("phone_choose", [](const json&) { return phone_choose(); });
  r.tool("use_phone", [](const json& a) { return use_phone(agent::text_arg(a, "name")); });
  r.tool("open_website", [](const json& a) { return open_website(agent::text_arg(a, "site")); });
  r.tool("pc_search_web", [](const json& a) { return pc_search_web(agent::text_arg(a, "query")); });
  r.tool("open_pc_app", [](const json& a) { return open_pc_app(agent::text_arg(a, "name")); });
  r.tool("pc_list_apps", [](const json& a) { return pc_list_apps(agent::text_arg(a, "filter")); });
  r.tool("pc_open_app", [](const json& a) { return pc_open_app(agent::text_arg(a, "app")); });
  r.tool("phone_open_app", [](const json& a) { return phone_open_app(agent::text_arg(a, "app"), agent::text_arg(a, "which")); });
  r.tool("phone_list_apps", [](const json& a) { return phone_list_apps(agent::text_arg(a, "filter")); });
  r.tool("phone_close_app", [](const json& a) { return phone_close_app(agent::text_arg(a, "app"), agent::text_arg(a, "which")); });
  r.tool("phone_ad_watch", [](const json& a) { return phone_ad_watch(agent::text_arg(a, "on"), agent::text_arg(a, "which")); });
  r.tool("phone_count", [](const json&) { return phone_count(); });
  r.tool("phone_inventory", [](const json&) { return phone_inventory(); });
  r.tool("phone_scroll", [](const json& a) { return phone_scroll(agent::text_arg(a, "direction"), agent::text_arg(a, "which")); });
  r.tool("phone_type_text",
         [](const json& a) { return phone_type_text(agent::text_arg(a, "text"), agent::text_arg(a, "which")).said; });
  r.tool("phone_press_key", [](const json& a) { return phone_press_key(agent::text_arg(a, "key"), agent::text_arg(a, "which")); });
  r.tool("type_into", [](const json& a) { return type_into(agent::text_arg(a, "where"), agent::text_arg(a, "text")); });
  r.tool("whatsapp_clear_search", [](const json&) { return whatsapp_clear_search(); });
  // The thin PC tools hand their one argument to PC control unchanged.
  r.tool("pc_scan", [](const json& a) { return pc::scan(agent::text_arg(a, "query")); });
  r.tool("pc_type", [](const json& a) { return pc::type_text(agent::text_arg(a, "text")).said; });
  r.tool("pc_press", [](const json& a) { return pc::press(agent::text_arg(a, "keys")).said; });
  r.tool("pc_focus_window", [](const json& a) { return pc::focus_app(agent::text_arg(a, "name")); });
  r.tool("pc_find_file", [](const json& a) { return pc::find_file_tool(agent::text_arg(a, "name")); });
  r.tool("pc_delete_file", [](const json& a) { return pc::delete_file(agent::text_arg(a, "name")); });

  auto site_key = [](const std::string& name) -> std::optional<std::string> {
    std::string k = _site_key(name);
    if (k.empty()) return std::nullopt;
    return k;
  };
  r.install(seams::app_control,
            {
                .phone_target = [](const std::string& which) { return _phone_target(which); },
                .site_key = site_key,
                .in_chat_context = _in_chat_context,
                .in_whatsapp_context = _in_whatsapp_context,
                .phone_type_text = [](const std::string& text, const std::string& which) {
                  return phone_type_text(text, which);
                },
                .open_url = _open_url_at,
            },
            {
                {"core.agent", "_site_key",
                 [](const std::vector<pyprint::Value>& a) {
                   return pyprint::Value(_site_key(a.empty() ? std::string() : a[0].s));
                 }},
                {"core.agent", "_phone_site_for",
                 [](const std::vector<pyprint::Value>& a) {
                   return pyprint::Value(_phone_site_for(a.empty() ? std::string() : a[0].s));
                 }},
            });

  r.warm("app_control.patterns", [] {
    (void)_site_key("a.example");
  });
}

}  // namespace app_control
