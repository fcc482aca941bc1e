#pragma once
// The page reader's rules written as the regular expressions they were first given as: slow on
// a hostile page, but plainly right, so the one-pass reader is checked against them on small pages.
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"
#include "base/text.h"
#include "core/skills/web/web.h"

namespace web::testing {

inline std::string readable_by_regex(std::string_view page, bool cells = false) {
  static const re::Pattern furniture(R"(<(script|style|noscript|svg|nav|footer|header|form|aside)[^>]*>.*?</\1>)",
                                     re::I | re::S);
  static const re::Pattern with_cells(
      R"(<(?:p|li|h1|h2|h3|td|th|caption)[^>]*>(.*?)</(?:p|li|h1|h2|h3|td|th|caption)>)", re::I | re::S);
  static const re::Pattern plain(R"(<(?:p|li|h2|h3)[^>]*>(.*?)</(?:p|li|h2|h3)>)", re::I | re::S);
  static const re::Pattern tag(R"(<[^>]+>)");
  std::string html = furniture.sub(" ", std::string(page));
  std::vector<std::string> pieces;
  for (const std::string& inner : (cells ? with_cells : plain).findall(html)) pieces.push_back(tag.sub(" ", inner));
  return text::normalize_spaces(unescape(text::join(pieces, " ")));
}

}  // namespace web::testing
