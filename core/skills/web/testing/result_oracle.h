#pragma once
// The result pages' pieces written as the regular expressions they were first read with: slow on
// a page of pieces that never close, but plainly right, so the one-pass readers are checked
// against them on small pages.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "core/skills/web/internal.h"

namespace web::testing {

inline std::vector<ResultLink> ddg_links_by_regex(std::string_view page) {
  static const re::Pattern link(R"re(<a[^>]+class="[^"]*result__a[^"]*"[^>]+href="([^"]+)"[^>]*>(.*?)</a>)re", re::S);
  std::vector<ResultLink> out;
  for (const re::Match& m : link.finditer(page))
    out.push_back({static_cast<std::size_t>(m.start()), static_cast<std::size_t>(m.end()), m.group(1), m.group(2)});
  return out;
}

inline std::optional<std::string> ddg_snippet_by_regex(std::string_view s) {
  static const re::Pattern snip(R"re(class="[^"]*result__snippet[^"]*"[^>]*>(.*?)</a>)re", re::S);
  if (auto m = snip.search(s)) return m->group(1);
  return std::nullopt;
}

inline std::vector<std::string> bing_blocks_by_regex(std::string_view page) {
  static const re::Pattern block(R"re(<li class="b_algo"(.*?)</li>)re", re::S);
  return block.findall(page);
}

inline std::optional<std::pair<std::string, std::string>> bing_heading_by_regex(std::string_view b) {
  static const re::Pattern head(R"re(<h2[^>]*>\s*<a[^>]+href="([^"]+)"[^>]*>(.*?)</a>)re", re::S);
  if (auto m = head.search(b)) return std::pair{m->group(1), m->group(2)};
  return std::nullopt;
}

inline std::optional<std::string> bing_paragraph_by_regex(std::string_view b) {
  static const re::Pattern para(R"re(<p[^>]*>(.*?)</p>)re", re::S);
  if (auto m = para.search(b)) return m->group(1);
  return std::nullopt;
}

}  // namespace web::testing
