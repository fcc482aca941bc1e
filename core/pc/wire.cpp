#include "core/pc/wire.h"

#include "core/agent/loop_neighbours.h"
#include "core/agent/router_neighbours.h"
#include "core/pc/pc.h"

namespace pc {

void wire(wiring::Registry& r) {
  r.tool("close_tab", [](const json& a) { return close_tab(agent::text_arg(a, "name")); });
  r.tool("close_all_tabs", [](const json& a) { return close_all_tabs(agent::text_arg(a, "name")); });
  agent::_front_window_title.set([] { return front_window_title(); });
  // What the router opens and asks of the PC.
  agent::open_in_browser.set([](const std::string& url, const std::string& hint) { return open_in_browser(url, hint); });
  agent::open_in_chrome.set([](const std::string& url) { return open_in_chrome(url); });
  agent::looks_like_app.set([](const std::string& name) { return looks_like_app(name); });
  r.warm("pc.patterns", [] { warm_patterns(); });
  r.probe("core.pc", "_is_self_or_desktop", [](const std::vector<pyprint::Value>& a) {
    return pyprint::Value(_is_self_or_desktop(a.empty() ? std::string() : a[0].s));
  });
}

}  // namespace pc
