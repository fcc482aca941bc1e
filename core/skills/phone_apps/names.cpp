// What a package is called and the spoken names it answers to.
#include <algorithm>

#include "base/regex.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/language/tables/vocab.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

const Words PKG_SKIP = {"android", "app",    "apps", "client", "co",   "com",      "customer", "google",
                        "in",      "inc",    "io",   "ltd",    "main", "media",    "mobile",   "net",
                        "org",     "passenger", "prod", "shopping", "the", "user"};

namespace {

bool skipped(const std::string& w) { return std::find(PKG_SKIP.begin(), PKG_SKIP.end(), w) != PKG_SKIP.end(); }

std::string live_label(const std::string& pkg) {
  json map = seams::phone_apps->live_labels();
  if (!map.is_object()) return "";
  auto it = map.find(pkg);
  return (it != map.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

}  // namespace

std::string _flat(const std::string& s) {
  static const re::Pattern not_flat("[^a-z0-9]");
  return not_flat.sub("", text::lower(s));
}

Words _pkg_tokens(const std::string& pkg) {
  static const re::Pattern seps("[._-]+");
  Words out;
  for (const std::string& w : seps.split(text::lower(pkg)))
    if (!w.empty() && !skipped(w)) out.push_back(w);
  return out;
}

std::string _pkg_label(const std::string& pkg) {
  if (auto l = agent::PKG_LABELS.get(pkg); l && !l->empty()) return *l;
  if (std::string live = live_label(pkg); !live.empty()) return live;
  if (auto k = agent::APP_PACKAGES.first_key_for(pkg); k && !k->empty()) return text::title(*k);
  if (text::startswith(pkg, "org.chromium.webapk.")) return "Web app";
  Words words = _pkg_tokens(pkg);
  return text::title(words.empty() ? pkg : words.front());
}

Words _pkg_names(const std::string& pkg) {
  Words all;
  if (auto l = agent::PKG_LABELS.get(pkg)) all.push_back(_flat(*l));
  if (std::string live = live_label(pkg); !live.empty()) all.push_back(_flat(live));
  for (const std::string& k : agent::APP_PACKAGES.keys_for(pkg)) all.push_back(text::replace(k, " ", ""));
  for (const std::string& w : _pkg_tokens(pkg)) all.push_back(w);
  Words out;
  for (const std::string& n : all)
    if (!n.empty() && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

double _name_ratio(const std::string& a, const std::string& b) {
  double r = similarity::ratio(a, b);
  try {
    auto book = agent::contacts();
    std::string na = book->norm(a), nb = book->norm(b);
    if (text::len(na) >= 3 && text::len(nb) >= 3) r = std::max(r, similarity::ratio(na, nb) - 0.02);
  } catch (const std::exception&) {
    // Without the book's folding the plain ratio stands.
  }
  return r;
}

MaybeText _pkg_for_spoken(const std::optional<std::string>& name, const Words& packages, bool exact) {
  static const re::Pattern not_key("[^a-z0-9 ]");
  std::string key = text::strip(not_key.sub("", text::lower(name.value_or(""))));
  if (text::len(key) < 3 || packages.empty()) return std::nullopt;
  std::string flat = text::replace(key, " ", "");
  std::optional<std::string> best;
  double best_score = 0.0;
  for (const std::string& pkg : packages) {
    for (const std::string& n : _pkg_names(pkg)) {
      if (n == flat) return pkg;
      if (exact) continue;
      double s = _name_ratio(flat, n);
      if (s > best_score) {
        best_score = s;
        best = pkg;
      }
    }
  }
  if (!exact && best && best_score >= 0.82) return best;
  return std::nullopt;
}

}  // namespace phone_apps
