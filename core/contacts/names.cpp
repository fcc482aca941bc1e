// Name folding and name shapes: the pure text forms every spoken name is compared in.
#include <algorithm>

#include "base/text.h"
#include "core/contacts/contacts.h"

namespace contacts {

const std::vector<std::pair<std::string, std::string>> PAIRS = {
    {"sh", "s"}, {"ch", "c"}, {"kh", "k"}, {"gh", "g"}, {"ph", "f"}, {"th", "t"}, {"bh", "b"},
    {"dh", "d"}, {"jh", "j"}, {"oo", "u"}, {"ee", "i"}, {"aa", "a"}, {"ck", "k"}, {"y", "i"},
};

const std::vector<std::string> NEVER_A_NAME = {
    "bhej", "bhejo",  "call", "chat", "close", "for",  "hello", "hi",   "khol",
    "kholo", "me",    "message", "msg", "my",   "number", "ok",  "open", "search",
    "send", "text",   "the",  "to",   "whatsap", "whatsapp", "you", "your",
};

const std::vector<std::string> UI_BITS = {"icon", "button", "end-to-end", "encrypted", "unread",
                                          "archived"};

namespace {

// All non-overlapping occurrences, one left-to-right scan (ASCII texts only here).
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  size_t first = s.find(from);
  if (first == std::string::npos) return;
  std::string out(s, 0, first);
  out.reserve(s.size());
  size_t i = first;
  while (i < s.size()) {
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  s.swap(out);
}

// "(.)\1+" -> "\1" over code points.
std::u32string squeeze(std::u32string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (char32_t c : s)
    if (out.empty() || out.back() != c) out += c;
  return out;
}

std::string trim_spaces(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Lower case, then only a-z and spaces. Full Unicode lower-casing is needed only beyond ASCII
// (U+0130 and the Kelvin sign become Latin letters); ASCII alone is the common, fast case.
std::string latin_letters_and_spaces(std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string low = ascii ? std::string(name) : text::lower(name);
  std::string s;
  s.reserve(low.size());
  for (char c : low) {
    if (ascii && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || c == ' ') s += c;
  }
  return s;
}

}  // namespace

std::string _norm(std::string_view name) {
  std::string s = latin_letters_and_spaces(name);
  s = trim_spaces(s);
  for (const auto& [from, to] : PAIRS) replace_all(s, from, to);
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (out.empty() || out.back() != c) out += c;
  // Only single spaces are left; only the ends remain to trim.
  return trim_spaces(out);
}

std::string _skeleton(std::string_view name) {
  std::string key = _norm(name);
  std::string out;
  for (char c : key)
    if (c != 'a' && c != 'e' && c != 'i' && c != 'o' && c != 'u' && c != ' ') out += c;
  return out;
}

std::string _letters(std::string_view name) {
  std::string out = latin_letters_and_spaces(name);
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  return out;
}

size_t digit_count(std::string_view s) {
  size_t n = 0;
  for (char32_t c : text::to_u32(s))
    if (text::isdigit(c)) ++n;
  return n;
}

std::string search_term(std::string_view name) {
  std::string s = text::strip(name);
  if (digit_count(s) >= 10) return s;
  std::string squeezed = text::to_utf8(squeeze(text::to_u32(s)));
  std::vector<std::string> words = text::split(squeezed);
  const std::string& word = words.empty() ? squeezed : words.front();
  return text::cut(word, 3);
}

bool _junk_name(std::string_view name) {
  std::string t = text::strip(name);
  if (t.empty()) return true;
  std::string low = text::lower(t);
  for (const std::string& bit : UI_BITS)
    if (low.find(bit) != std::string::npos) return true;
  std::vector<std::string> words = text::split(_norm(t));
  if (words.size() > 3) return true;
  if (words.empty()) return false;
  const auto& never = _never_norm();
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return never.count(w) > 0; });
}

const std::set<std::string>& _never_norm() {
  // NEVER_NORM: the raw words belong too, since a spoken word can fold to one ("bhhej").
  static const std::set<std::string> NEVER_NORM = [] {
    std::set<std::string> s;
    for (const std::string& w : NEVER_A_NAME) {
      s.insert(w);
      s.insert(_norm(w));
    }
    return s;
  }();
  return NEVER_NORM;
}

}  // namespace contacts
