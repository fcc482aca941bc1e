#include "core/skills/sites/wire.h"

#include "core/agent/router_neighbours.h"
#include "core/skills/sites/site_builder.h"
#include "core/skills/sites/site_commands.h"

namespace site_builder {

void wire(wiring::Registry& r) {
  using agent::text_arg;
  r.tool("build_website", [](const agent::json& a) { return build_website(text_arg(a, "request"), text_arg(a, "name")); });
  r.tool("update_website", [](const agent::json& a) { return update_website(text_arg(a, "change")); });
  agent::_site_command.set([](const agent::Text& t) -> agent::TextPair {
    auto kind = _site_command(t);
    if (!kind) return {std::nullopt, std::nullopt};
    return {kind->first, kind->second};
  });
  r.probe("core.agent", "_site_command", [](const std::vector<pyprint::Value>& a) {
    return pyprint::Value(_site_command(a.empty() ? std::string() : a[0].s));
  });
  // The page patterns compile here so the first build does not pay for them.
  r.warm("site_builder.patterns", [] {
    (void)slug_of(std::string("x"));
    (void)_title_of(std::string("<title>x</title>"), "");
    (void)_extract_html(std::string("<html></html>"));
    (void)_site_command(std::string("website"));
  });
}

}  // namespace site_builder
