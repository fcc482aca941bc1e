/*
 * Turns markup text into a page by swapping each placeholder for one inline element filled from
 * named parts. The scan runs left to right, copying the text between placeholders and getting each
 * part through the caller's reader, so the assembling itself opens no files. A second entry point
 * supplies a reader that loads parts from beside the markup file. Any error throws before the
 * local result is returned, so a caller never gets half a page.
 */
#include "web/page_source.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace hud_page {
namespace {

constexpr std::string_view OPEN = "<!-- inline ";
constexpr std::string_view CLOSE = "-->";

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && space(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !space(s[i])) ++i;
    if (i > start) out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

// "page/" and one file name: no further folders, nothing hidden, no way out of the folder.
bool plain_part_name(const std::string& name) {
  std::string prefix = std::string(PARTS_DIR) + "/";
  if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name[prefix.size()] == '.') return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// HTML ends a style or script element at "</style" / "</script" in any letter case.
bool holds_end_tag(std::string_view part, std::string_view kind) {
  for (std::size_t at = part.find("</"); at != std::string_view::npos; at = part.find("</", at + 1)) {
    // A match leaves at least two characters from at, so the subtraction cannot wrap. Later
    // matches have even less text after them, so the search can stop here.
    if (part.size() - at - 2 < kind.size()) return false;
    bool same = true;
    for (std::size_t i = 0; i < kind.size() && same; ++i) {
      char c = part[at + 2 + i];
      // Only the part is folded to lower case, so kind must already be lower case.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == kind[i];
    }
    if (same) return true;
  }
  return false;
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::string assemble(std::string_view markup, const PartReader& read_part) {
  std::string out;
  std::size_t from = 0;
  // The search resumes in markup after the placeholder, so placeholder text inside a part is
  // copied as it is and not expanded.
  for (std::size_t at = markup.find(OPEN); at != std::string_view::npos; at = markup.find(OPEN, from)) {
    std::size_t end = markup.find(CLOSE, at);
    if (end == std::string_view::npos) throw std::runtime_error("page placeholder without its closing -->");
    std::string_view inner = markup.substr(at + OPEN.size(), end - at - OPEN.size());
    std::size_t colon = inner.find(':');
    // Without a colon, kind becomes empty and the check below throws, before colon + 1 could wrap
    // round to 0.
    std::string kind(inner.substr(0, colon == std::string_view::npos ? 0 : colon));
    if (kind != "style" && kind != "script")
      throw std::runtime_error("page placeholder of unknown kind: " + std::string(inner.substr(0, 40)));
    auto names = words(inner.substr(colon + 1));
    if (names.empty()) throw std::runtime_error("page placeholder for " + kind + " names no parts");

    out.append(markup.substr(from, at - from));
    out += "<" + kind + ">\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!plain_part_name(names[i])) throw std::runtime_error("page part outside " + std::string(PARTS_DIR) + "/: " + names[i]);
      std::string part = read_part(names[i]);
      if (holds_end_tag(part, kind)) throw std::runtime_error("page part " + names[i] + " holds </" + kind);
      // Each part already ends its own line, so this extra break makes the empty line between two
      // parts.
      if (i) out += "\n";
      out += part;
      if (part.empty() || part.back() != '\n') out += "\n";
    }
    out += "</" + kind + ">";
    from = end + CLOSE.size();
  }
  out.append(markup.substr(from));
  return out;
}

std::string assemble_file(const std::filesystem::path& markup_file) {
  // Part names already begin with the parts folder, so they are joined to the markup's folder
  // directly.
  std::filesystem::path dir = markup_file.parent_path();
  return assemble(read_all(markup_file), [&dir](const std::string& name) { return read_all(dir / name); });
}

}  // namespace hud_page
