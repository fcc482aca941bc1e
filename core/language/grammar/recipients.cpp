// Names of people: comparison keys, contacts-book words, several recipients, the phone's list.
#include <algorithm>

#include "base/text.h"
#include "core/agent/calling_face.h"
#include "core/agent/neighbours.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/words.h"

namespace agent {

const re::Pattern& RECIP_SPLIT() {
  static const re::Pattern p(R"(\s*(?:,|&|\+|\baur\b|\band\b|\bor\b|\bevam\b)\s*)", re::I);
  return p;
}

std::string _raw_key(std::string_view name) {
  static const re::Pattern drop("[^a-z0-9]");
  return drop.sub("", text::lower(name));
}

std::optional<std::string> _known_contact(std::string_view cand) {
  auto book = contacts();
  std::string c = book->kin(text::strip(cand));
  if (c.empty()) return std::nullopt;
  if (book->is_known(c)) return book->resolve(c);
  std::string key = book->norm(c);
  if (key.empty() || key.find(' ') != std::string::npos) return std::nullopt;
  // A lone first name stands for the one contact whose saved name begins with it.
  std::optional<std::string> found;
  int hits = 0;
  for (const auto& [k, v] : book->book()) {
    if (k.substr(0, k.find(' ')) == key) {
      ++hits;
      found = v;
    }
  }
  if (hits != 1) return std::nullopt;
  return found;
}

namespace {

// Walks one run of words, longest span (3, 2, 1) first; false when a word names nobody.
bool take_recipients(const std::vector<std::string>& words, std::vector<std::string>& out) {
  size_t i = 0;
  while (i < words.size()) {
    std::optional<std::string> hit;
    size_t used = 0;
    for (size_t span = 3; span >= 1; --span) {
      if (i + span > words.size()) continue;
      std::vector<std::string> part(words.begin() + i, words.begin() + i + span);
      hit = _known_contact(text::join(part, " "));
      if (hit) {
        used = span;
        break;
      }
    }
    if (!hit) return false;
    if (std::find(out.begin(), out.end(), *hit) == out.end()) out.push_back(*hit);
    i += used;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> _split_recipients(std::string_view who) {
  std::string w = text::strip(who);
  if (w.empty()) return std::nullopt;
  // Where separators were spoken, each segment is resolved on its own, so a close match over
  // "Nirmal Joshi and Soham" cannot swallow Soham into Nirmal Joshi.
  std::vector<std::vector<std::string>> segments;
  size_t total = 0;
  for (const std::string& piece : RECIP_SPLIT().split(w)) {
    std::vector<std::string> words = text::split(piece);
    total += words.size();
    if (!words.empty()) segments.push_back(std::move(words));
  }
  if (total < 2) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& seg : segments)
    if (!take_recipients(seg, out)) return std::nullopt;
  if (out.size() < 2) return std::nullopt;
  return out;
}

bool _phone_knows(std::string_view name) {
  try {
    if (_target_dev() != "phone") return false;
    std::string s = text::strip(name);
    size_t n = text::len(s);
    if (n < 2 || n > 30) return false;
    if (NOT_A_NAME.contains(text::lower(s))) return false;
    return !seams::calling->phone_contact_matches(name, 1).empty();
  } catch (const std::exception&) {
    // An unreachable phone must never stop send parsing.
    return false;
  }
}

}  // namespace agent
