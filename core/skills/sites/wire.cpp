#include "core/skills/sites/wire.h"

#include "core/agent/sites_face.h"
#include "core/skills/sites/site_builder.h"
#include "core/skills/sites/site_commands.h"

namespace site_builder {

void wire(wiring::Registry& r) {
  using agent::text_arg;
  r.tool("build_website", [](const json& a) { return build_website(text_arg(a, "request"), text_arg(a, "name")); });
  r.tool("update_website", [](const json& a) { return update_website(text_arg(a, "change")); });
  r.install(seams::sites,
            {.site_command =
                 [](const std::string& t) {
                   auto kind = _site_command(t);
                   if (!kind) return seams::SiteCommand{};
                   return seams::SiteCommand{kind->first, kind->second};
                 }},
            {{"core.agent", "_site_command", [](const std::vector<pyprint::Value>& a) {
                return pyprint::Value(_site_command(a.empty() ? std::string() : a[0].s));
              }}});
  // The page patterns compile here so the first build does not pay for them.
  r.warm("site_builder.patterns", [] {
    (void)slug_of(std::string("x"));
    (void)_title_of(std::string("<title>x</title>"), "");
    (void)_extract_html(std::string("<html></html>"));
    (void)_site_command(std::string("website"));
  });
}

}  // namespace site_builder
