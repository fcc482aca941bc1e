// The pieces of the two result pages, found in one pass. They find what these expressions of
// theirs find (letters as written, "." across lines):
//   DuckDuckGo link     <a[^>]+class="[^"]*result__a[^"]*"[^>]+href="([^"]+)"[^>]*>(.*?)</a>
//   DuckDuckGo snippet  class="[^"]*result__snippet[^"]*"[^>]*>(.*?)</a>
//   Bing block          <li class="b_algo"(.*?)</li>
//   Bing heading        <h2[^>]*>\s*<a[^>]+href="([^"]+)"[^>]*>(.*?)</a>
//   Bing paragraph      <p[^>]*>(.*?)</p>
// except that a ">" inside a quoted class or address ends the tag, as it does in no real page.
// An expression run over a page of pieces that never close starts again at every piece and
// scans the rest of the page each time; here each place of the page is looked at a few times.
#include <string_view>

#include "base/text.h"
#include "core/skills/web/internal.h"

namespace web {

namespace {

constexpr auto NONE = std::string_view::npos;

// The last place in [from, end) where `name="` opens a value that is not empty and closes
// before `end`; the value through `value`.
std::size_t last_value(std::string_view s, std::size_t from, std::size_t end, std::string_view name,
                       std::string_view& value) {
  std::size_t found = NONE;
  for (std::size_t at = s.find(name, from); at != NONE && at + name.size() <= end; at = s.find(name, at + 1)) {
    std::size_t open = at + name.size();
    std::size_t close = s.find('"', open);
    if (close == NONE || close >= end) break;  // no value after this one closes either
    if (close > open) {
      found = at;
      value = s.substr(open, close - open);
    }
  }
  return found;
}

}  // namespace

std::vector<ResultLink> ddg_links(std::string_view s) {
  static constexpr std::string_view CLASS = "class=\"", HREF = "href=\"";
  std::vector<ResultLink> out;
  std::size_t p = 0;
  for (;;) {
    std::size_t i = s.find("<a", p);
    if (i == NONE) break;
    std::size_t gt = s.find('>', i + 2);
    if (gt == NONE) break;  // no tag ends after here
    // Every "<a" before this ">" sees the same tag, the first of them the most of it.
    std::string_view href;
    std::size_t h = last_value(s, i + 3, gt, HREF, href);
    bool fits = false;
    for (std::size_t c = s.find(CLASS, i + 3); h != NONE && !fits && c != NONE && c < h; c = s.find(CLASS, c + 1)) {
      std::size_t open = c + CLASS.size(), close = s.find('"', open);
      if (close == NONE || close >= gt) break;
      fits = close + 2 <= h && s.substr(open, close - open).find("result__a") != NONE;
    }
    if (!fits) {
      p = gt + 1;
      continue;
    }
    std::size_t end = s.find("</a>", gt + 1);
    if (end == NONE) break;  // nor does any later link close
    out.push_back({i, end + 4, std::string(href), std::string(s.substr(gt + 1, end - gt - 1))});
    p = end + 4;
  }
  return out;
}

std::optional<std::string> ddg_snippet(std::string_view s) {
  static constexpr std::string_view CLASS = "class=\"";
  for (std::size_t c = s.find(CLASS); c != NONE; c = s.find(CLASS, c + 1)) {
    std::size_t open = c + CLASS.size(), close = s.find('"', open);
    if (close == NONE) break;
    if (s.substr(open, close - open).find("result__snippet") == NONE) continue;
    // From here on a later class only finds its ">" and "</a>" further on, or not at all.
    std::size_t gt = s.find('>', close + 1);
    if (gt == NONE) break;
    std::size_t end = s.find("</a>", gt + 1);
    if (end == NONE) break;
    return std::string(s.substr(gt + 1, end - gt - 1));
  }
  return std::nullopt;
}

std::vector<std::string_view> bing_blocks(std::string_view s) {
  static constexpr std::string_view OPEN = "<li class=\"b_algo\"";
  std::vector<std::string_view> out;
  std::size_t p = 0;
  for (;;) {
    std::size_t i = s.find(OPEN, p);
    if (i == NONE) break;
    std::size_t end = s.find("</li>", i + OPEN.size());
    if (end == NONE) break;
    out.push_back(s.substr(i + OPEN.size(), end - i - OPEN.size()));
    p = end + 5;
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> bing_heading(std::string_view s) {
  std::size_t p = 0;
  for (;;) {
    std::size_t i = s.find("<h2", p);
    if (i == NONE) return std::nullopt;
    std::size_t gt = s.find('>', i + 3);
    if (gt == NONE) return std::nullopt;
    p = gt + 1;  // every "<h2" before this ">" ends its tag there too
    std::size_t a = text::space_end(s, gt + 1);
    if (s.substr(a, 2) != "<a") continue;
    std::size_t tag_end = s.find('>', a + 2);
    if (tag_end == NONE) return std::nullopt;
    std::string_view href;
    if (last_value(s, a + 3, tag_end, "href=\"", href) == NONE) continue;
    std::size_t end = s.find("</a>", tag_end + 1);
    if (end == NONE) return std::nullopt;
    return std::pair{std::string(href), std::string(s.substr(tag_end + 1, end - tag_end - 1))};
  }
}

std::optional<std::string> bing_paragraph(std::string_view s) {
  // Only the first "<p" can start one: any later one ends its tag and closes further on.
  std::size_t i = s.find("<p");
  if (i == NONE) return std::nullopt;
  std::size_t gt = s.find('>', i + 2);
  if (gt == NONE) return std::nullopt;
  std::size_t end = s.find("</p>", gt + 1);
  if (end == NONE) return std::nullopt;
  return std::string(s.substr(gt + 1, end - gt - 1));
}

}  // namespace web
