// Learning spoken aliases: once a spoken form is tied to a definite contact, the book remembers
// it, so the next lookup finds the contact at once.
#include <algorithm>

#include "base/similarity.h"
#include "base/text.h"
#include "core/contacts/contacts.h"
#include "core/contacts/store.h"

namespace contacts {

const std::vector<std::string> HONORIFIC = {"di",  "bhaiya", "mam",   "sir",   "saab",  "ji",    "bhai",
                                            "didi", "bro",   "aunty", "sahab", "madam", "uncle", "sahib"};

namespace {

const std::set<std::string>& honorific_keys() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> s;
    for (const std::string& w : HONORIFIC) s.insert(_norm(w));
    return s;
  }();
  return keys;
}

// The words of a folding key that are not honorifics; the key itself when none is left.
std::vector<std::string> name_words(const std::string& key) {
  std::vector<std::string> out;
  for (const std::string& w : text::split(key, " "))
    if (!honorific_keys().count(w)) out.push_back(w);
  if (out.empty()) return text::split(key, " ");
  return out;
}

// "+" followed by decimal digits only.
bool is_stored_number(const std::string& s) {
  if (s.size() < 2 || s[0] != '+') return false;
  for (char32_t c : text::to_u32(std::string_view(s).substr(1)))
    if (!text::isdecimal(c)) return false;
  return true;
}

std::set<std::string> manual_keys() {
  std::set<std::string> keys;
  json manual = detail::setting_map("contacts");
  for (auto it = manual.begin(); it != manual.end(); ++it) keys.insert(_norm(it.key()));
  return keys;
}

// Steps after the checks, under the writers' lock.
void learn_locked(const std::string& raw, const std::string& good) {
  std::set<std::string> manual = manual_keys();
  json data = _load();
  bool changed = false;
  for (const std::string* name : {&raw, &good}) {
    std::string key = _norm(*name);
    if (key.empty() || manual.count(key)) continue;
    auto it = data.find(*name);
    if (it != data.end() && it->is_string() && it->get_ref<const std::string&>() == good) continue;
    data[*name] = good;
    changed = true;
  }
  if (changed) detail::save_locked(data);
}

// The checks of learn(); true when the pair may be stored.
bool may_learn(const std::string& raw, const std::string& good) {
  if (raw.empty() || good.empty() || text::len(good) > 40) return false;
  if (_junk_name(raw) || _junk_name(good)) return false;
  if (!is_stored_number(good) && !_related(raw, good)) return false;
  return true;
}

// The value of a decimal digit of any script: Unicode lays each script's digits out as one run
// of ten, zero first, and runs of digits come in whole tens.
char ascii_digit(char32_t c) {
  char32_t start = c;
  while (start > 0 && text::isdecimal(start - 1)) --start;
  return static_cast<char>('0' + (c - start) % 10);
}

}  // namespace

bool _related(std::string_view spoken, std::string_view canonical) {
  std::string a = _norm(spoken), b = _norm(canonical);
  if (a.empty() || b.empty()) return false;
  if (a.find(b) != std::string::npos || b.find(a) != std::string::npos) return true;
  auto fa = family_of(spoken);
  if (fa && fa == family_of(canonical)) return true;
  std::vector<std::string> wa = name_words(a), wb = name_words(b);
  if (similarity::ratio(text::join(wa, " "), text::join(wb, " ")) >= 0.6) return true;
  for (const std::string& w : wa)
    if (std::find(wb.begin(), wb.end(), w) != wb.end()) return true;
  return false;
}

void learn(std::string_view spoken, std::string_view canonical) {
  std::string raw = text::strip(spoken), good = text::strip(canonical);
  if (!may_learn(raw, good)) return;
  std::lock_guard<std::mutex> g(detail::write_mutex());
  learn_locked(raw, good);
}

std::optional<std::string> save_number(std::string_view name, std::string_view number) {
  std::string digits;
  for (char32_t c : text::to_u32(number))
    if (text::isdecimal(c)) digits += ascii_digit(c);
  if (digits.size() < 10) return std::nullopt;
  // A trunk 0 in front of ten digits is the same number as the ten digits alone.
  if (digits.size() == 11 && digits[0] == '0') digits.erase(0, 1);
  if (digits.size() == 10) digits = "91" + digits;
  std::string stored = "+" + digits;
  std::string raw = text::strip(name);
  if (!may_learn(raw, stored)) return std::nullopt;
  std::lock_guard<std::mutex> g(detail::write_mutex());
  learn_locked(raw, stored);
  // Only a number that is really in the store may be reported as remembered.
  json data = _load();
  auto it = data.find(raw);
  if (it == data.end() || !it->is_string() || it->get_ref<const std::string&>() != stored)
    return std::nullopt;
  return stored;
}

}  // namespace contacts
