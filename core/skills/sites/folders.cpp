#include <system_error>

#include "base/regex.h"
#include "base/text.h"
#include "core/skills/sites/site_builder.h"
#include "platform/dirs.h"
#include "settings/config.h"

namespace site_builder {

namespace fs = std::filesystem;

namespace {

// realpath: absolute, "." and ".." resolved, links followed as far as the path exists.
fs::path real(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (ec) out = fs::absolute(p, ec).lexically_normal();
  return out;
}

bool regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::string sites_dir() {
  std::string v;
  try {
    v = config::get_str("sites_dir");
  } catch (const std::exception&) {
    v.clear();
  }
  if (!v.empty()) return v;
  return (platform::home_dir() / "VANTORIX Sites").string();
}

std::string slug_of(const std::optional<std::string>& in) {
  static const re::Pattern OUTSIDE("[^a-z0-9]+");
  std::string s = text::strip(OUTSIDE.sub("-", text::lower(in.value_or(""))), "-");
  s = text::strip(text::cut(s, 40), "-");
  return s.empty() ? "site" : s;
}

std::string served_slug(const std::string& slug) {
  // A built slug with its "-HHMMSS" suffix may be up to 47 characters and must reach its own folder.
  static const re::Pattern BUILT(R"([a-z0-9]+(?:-[a-z0-9]+)*)");
  if (slug.size() <= 47 && BUILT.fullmatch(slug)) return slug;
  return slug_of(slug);
}

std::string safe_path(const std::string& slug, const std::string& rel) {
  const std::string sep(1, fs::path::preferred_separator);
  fs::path root = real(sites_dir());
  fs::path site = real(root / served_slug(slug));
  fs::path target = real(site / (rel.empty() ? fs::path("index.html") : fs::path(rel)));
  const std::string s = site.string(), r = root.string();
  if (!text::startswith(s, r + sep)) return "";
  auto inside = [&](const fs::path& p) {
    const std::string t = p.string();
    return t == s || text::startswith(t, s + sep);
  };
  if (!inside(target)) return "";
  // The page of a folder is looked at again once its links are followed: an "index.html" that
  // is a link would otherwise lead anywhere.
  std::error_code ec;
  if (fs::is_directory(target, ec)) target = real(target / "index.html");
  return inside(target) && regular(target) ? target.string() : "";
}

std::string _newest() {
  fs::path d = sites_dir();
  std::error_code ec;
  fs::directory_iterator it(d, ec);
  if (ec) return "";
  std::vector<std::string> kept;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return "";
    std::string name = it->path().filename().string();
    if (regular(d / name / "index.html")) kept.push_back(name);
  }
  std::string best;
  fs::file_time_type best_at{};
  for (const std::string& name : kept) {
    fs::file_time_type at = fs::last_write_time(d / name / "index.html");  // a vanished file throws
    if (best.empty() || at > best_at) {
      best = name;
      best_at = at;
    }
  }
  return best;
}

std::string _title_of(const std::optional<std::string>& html, const std::string& fallback) {
  static const re::Pattern TITLE("<title>(.*?)</title>", re::I | re::S);
  static const re::Pattern SPACE(R"(\s+)");
  auto m = TITLE.search(html.value_or(""));
  if (!m) return fallback;
  std::string t = text::cut(text::strip(SPACE.sub(" ", m->group(1))), 60);
  return t.empty() ? fallback : t;
}

}  // namespace site_builder
