// From a spoken app name to the app on the target phone.
#include <algorithm>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

namespace {

std::string pkg_of(const std::optional<std::string>& name, int learned_hops) {
  std::string key = text::lower(text::strip(name.value_or("")));
  json taught = _learned_apps();
  auto it = taught.find(_learned_key(key));
  // One hop through a taught name: a cycle of taught names ends at the spoken name.
  if (learned_hops > 0 && it != taught.end() && it->is_string() && text::lower(it->get<std::string>()) != key) {
    std::string via = pkg_of(it->get<std::string>(), learned_hops - 1);
    if (!via.empty()) return via;
  }
  Words pkgs = seams::phone_apps->phone_packages();
  if (auto known = agent::APP_PACKAGES.get(key)) {
    if (pkgs.empty() || std::find(pkgs.begin(), pkgs.end(), *known) != pkgs.end()) return *known;
    return _pkg_for_spoken(key, pkgs, true).value_or("");
  }
  return _pkg_for_spoken(key, pkgs, false).value_or("");
}

}  // namespace

std::string _phone_app_pkg(const std::optional<std::string>& name) { return pkg_of(name, 1); }

std::vector<std::pair<double, std::string>> _phone_app_near(const std::optional<std::string>& name) {
  std::string flat = _flat(name.value_or(""));
  if (text::len(flat) < 3) return {};
  std::vector<std::pair<double, std::string>> best;  // per label, in first-seen order
  for (const std::string& pkg : seams::phone_apps->phone_packages()) {
    std::string label = _pkg_label(pkg);
    for (const std::string& n : _pkg_names(pkg)) {
      if (text::len(n) < 4) continue;
      double r = _name_ratio(flat, n);
      auto it = std::find_if(best.begin(), best.end(), [&](const auto& p) { return p.second == label; });
      double kept = it == best.end() ? 0.0 : it->first;
      if (r >= 0.66 && r > kept) {
        if (it == best.end())
          best.emplace_back(r, label);
        else
          it->first = r;
      }
    }
  }
  std::sort(best.begin(), best.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second > b.second;
  });
  return best;
}

MaybeText _phone_app_in(const std::optional<std::string>& low) { return agent::app_key_in(low.value_or("")); }

std::string _close_name(const std::optional<std::string>& low) {
  static const re::Pattern filler(
      R"(\b(?:ok|okay|the|a|an|app|apps|application|ko|kar|karo|kardo|karde|kr|kro|do|de|dena|diya|please|plz|zara|jara|bhai|bhaiya|yaar|yar|ji|bro|vantorix|phone|phon|se|pe|par|pr|mein|me|main|abhi|ab|ye|yeh|is|isko|iske|wo|usko|now|it|this|that)\b)",
      re::I);
  static const re::Pattern switch_words(R"(\b(?:off|switch|turn)\b)");
  static const re::Pattern not_word("[^a-z0-9 ]");
  std::string t = agent::PHONE_CLOSE_RE().sub(" ", low.value_or(""));
  t = filler.sub(" ", t);
  t = switch_words.sub(" ", t);
  Words words = text::split(not_word.sub(" ", text::lower(t)));
  if (words.size() > 1)
    if (MaybeText k = _phone_app_in(text::join(words, " "))) return *k;
  Words once;
  for (const std::string& w : words)
    if (std::find(once.begin(), once.end(), w) == once.end()) once.push_back(w);
  return text::join(once, " ");
}

}  // namespace phone_apps
