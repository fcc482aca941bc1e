// Family words: the relation words of mother and father, and the user's relation table (setting
// `kin`) that ties them to contacts.
#include <algorithm>

#include "base/text.h"
#include "core/agent/neighbours.h"
#include "core/contacts/contacts.h"
#include "core/contacts/store.h"

namespace contacts {

// One table for the whole program: the grammar's in-memory book reads the same words.
const std::vector<std::pair<std::string, std::vector<std::string>>> KIN_FAMILIES = agent::kin_families();

const std::set<std::string> NOT_FAMILY_NORM(agent::not_family_keys().begin(), agent::not_family_keys().end());

const std::vector<std::pair<std::string, std::string>> KIN_DEFAULT = {};

namespace {

using Table = std::vector<std::pair<std::string, std::string>>;

// The built-in table, then the setting's entries in its order: keys lower-cased and trimmed,
// values as they stand; a repeated key keeps its place and takes the later value.
Table relation_table() {
  Table t = KIN_DEFAULT;
  json kin = detail::setting_map("kin");
  for (auto it = kin.begin(); it != kin.end(); ++it) {
    if (it.value().is_null()) continue;  // unset, as everywhere in the settings
    std::string key = text::strip(text::lower(it.key()));
    std::string value = value_text(it.value());
    auto hit = std::find_if(t.begin(), t.end(), [&](const auto& e) { return e.first == key; });
    if (hit != t.end()) hit->second = value;
    else t.emplace_back(std::move(key), std::move(value));
  }
  return t;
}

bool in_family(const FamilyKeys& f, std::string_view word) {
  return f.letters.count(_letters(word)) > 0 || f.keys.count(_norm(word)) > 0;
}

}  // namespace

std::string kin(std::string_view name) {
  std::string n = text::strip(name);
  std::string key;
  for (char c : text::lower(n))
    if ((c >= 'a' && c <= 'z') || c == ' ') key += c;
  key = text::strip(key);
  for (const auto& [k, v] : relation_table())
    if (k == key) return v;
  return n;
}

std::vector<std::string> kin_names() {
  std::vector<std::string> out;
  for (const auto& e : relation_table()) {
    std::string v = text::strip(e.second);
    if (v.empty() || std::find(out.begin(), out.end(), v) != out.end()) continue;
    out.push_back(std::move(v));
  }
  return out;
}

const std::vector<FamilyKeys>& _family_keys() {
  // FAMILY_CACHE: built once, published complete.
  static const std::vector<FamilyKeys> FAMILY_CACHE = [] {
    std::vector<FamilyKeys> cache;
    for (const auto& [family, words] : KIN_FAMILIES) {
      FamilyKeys f;
      f.family = family;
      for (const std::string& w : words) {
        f.letters.insert(_letters(w));
        std::string k = _norm(w);
        if (!NOT_FAMILY_NORM.count(k)) f.keys.insert(k);
      }
      cache.push_back(std::move(f));
    }
    return cache;
  }();
  return FAMILY_CACHE;
}

std::optional<std::string> family_of(std::string_view name) {
  std::string raw = _letters(name);
  if (raw.empty()) return std::nullopt;
  std::string key = _norm(name);
  for (const FamilyKeys& f : _family_keys())
    if (f.letters.count(raw) || f.keys.count(key)) return f.family;
  // The name of a configured family contact leads to the family of its relation word.
  json kin = detail::setting_map("kin");
  for (auto it = kin.begin(); it != kin.end(); ++it) {
    if (it.value().is_null() || _letters(value_text(it.value())) != raw) continue;
    for (const FamilyKeys& f : _family_keys())
      if (in_family(f, it.key())) return f.family;
  }
  return std::nullopt;
}

std::vector<std::string> family_names(std::string_view name) {
  auto fam = family_of(name);
  if (!fam) return {};
  std::vector<std::string> out;
  for (const auto& [family, words] : KIN_FAMILIES)
    if (family == *fam) out = words;
  const FamilyKeys* keys = nullptr;
  for (const FamilyKeys& f : _family_keys())
    if (f.family == *fam) keys = &f;
  for (const auto& [k, v] : relation_table()) {
    if (!in_family(*keys, k) || v.empty()) continue;
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  }
  return out;
}

}  // namespace contacts
