#include "core/pc/wire.h"

#include "core/pc/pc.h"

namespace pc {

void wire(wiring::Registry& r) {
  r.tool("close_tab", [](const json& a) { return close_tab(agent::text_arg(a, "name")); });
  r.tool("close_all_tabs", [](const json& a) { return close_all_tabs(agent::text_arg(a, "name")); });
  r.warm("pc.patterns", [] { warm_patterns(); });
  r.probe("core.pc", "_is_self_or_desktop", [](const std::vector<pyprint::Value>& a) {
    return pyprint::Value(_is_self_or_desktop(a.empty() ? std::string() : a[0].s));
  });
}

}  // namespace pc
