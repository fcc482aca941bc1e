// The phone's contact list and the matchers that turn a spoken name into candidates, exact hits
// or a pick sure enough to act on without asking.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <utf8proc.h>

#include "base/print.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/language/grammar/grammar.h"
#include "core/contacts/contacts.h"
#include "core/phones/phones.h"
#include "core/skills/calling/calling.h"

namespace calling {

namespace {

// Works on code points and keeps whatever text::isdigit accepts, which is why callers measure the
// result with text::len and not in bytes.
std::string digits_of(std::string_view s) {
  std::string out;
  for (char32_t c : text::to_u32(s))
    if (text::isdigit(c)) out += text::to_utf8(c);
  return out;
}

using Seen = std::set<std::pair<std::string, std::string>>;

// First sight of a (lower-cased name, number) pair.
bool first_seen(Seen& seen, const std::string& name, const std::string& number) {
  // The name is compared without regard to case, the number exactly as written. The same person
  // with two numbers therefore stays as two entries.
  return seen.emplace(text::lower(name), number).second;
}

// The comparison keys of one contact name.
struct Keys {
  std::string norm;
  // The norm without its vowels and spaces: "kiran" becomes "krn".
  std::string skeleton;
  std::string raw;
  std::vector<std::string> words;  // of the folding key
};

// The list with the keys of its names. Folding 2,000 names is most of a search's time and the
// list changes rarely, so the keys of the last list seen are kept and reused while it is equal.
struct Keyed {
  std::vector<PhoneContact> list;
  // Entry i holds the keys of entry i of the list, so the two must keep the same length and order.
  std::vector<Keys> keys;
};

// The lock covers only the comparison and the swap, and the slow folding runs outside it. Two
// threads may then build the same keys at once; the later one is kept, which costs time but does
// no harm. Callers hold a shared pointer to constant data, so a replaced list stays valid for as
// long as they use it.
std::shared_ptr<const Keyed> keyed_contacts() {
  static std::mutex mu;
  static std::shared_ptr<const Keyed> last;
  std::vector<PhoneContact> list = phone_contacts();
  {
    std::lock_guard<std::mutex> g(mu);
    if (last && last->list == list) return last;
  }
  auto k = std::make_shared<Keyed>();
  k->keys.reserve(list.size());
  for (const auto& [nm, num] : list) {
    Keys x;
    x.norm = contacts::_norm(nm);
    // Must drop the same letters as contacts::_skeleton, because the search compares that
    // function's result for the spoken name with this one.
    for (char c : x.norm)
      if (c != 'a' && c != 'e' && c != 'i' && c != 'o' && c != 'u' && c != ' ') x.skeleton += c;
    x.raw = agent::_raw_key(nm);
    x.words = text::split(x.norm, " ");
    k->keys.push_back(std::move(x));
  }
  // Moved only after the loop, which reads the names from it.
  k->list = std::move(list);
  std::lock_guard<std::mutex> g(mu);
  last = k;
  return k;
}

// The exact hits of a key in a keyed list, in list order, each pair once.
std::vector<PhoneContact> exact_in(const Keyed& k, const std::string& key) {
  std::vector<PhoneContact> out;
  if (key.size() < 2) return out;
  Seen seen;
  for (size_t i = 0; i < k.list.size(); ++i)
    if (k.keys[i].raw == key && first_seen(seen, k.list[i].first, k.list[i].second)) out.push_back(k.list[i]);
  return out;
}


}  // namespace

// A failure is logged and comes back as an empty list, so callers cannot tell it from a phone
// without contacts. PHONE_CONTACTS_FN, when set, replaces the phone altogether.
std::vector<PhoneContact> phone_contacts(bool fresh) {
  try {
    if (PHONE_CONTACTS_FN) return PHONE_CONTACTS_FN(fresh);
    json target = seams::app_control->phone_target("");
    return phones::list_contacts(target, fresh);
  } catch (const std::exception& e) {
    print::tagged("phone ki contact list nahi mili", e.what(), 160);
    return {};
  }
}

std::vector<PhoneContact> _refresh_phone_contacts() { return phone_contacts(true); }

std::string _literal(std::string_view s) {
  std::string spaced = text::normalize_spaces(s);
  utf8proc_uint8_t* out = nullptr;
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(spaced.data()),
                                    static_cast<utf8proc_ssize_t>(spaced.size()), &out, UTF8PROC_CASEFOLD);
  if (n < 0) return text::lower(spaced);  // not UTF-8: the plain lower case is the best we have
  // The length is passed explicitly because the buffer is not treated as a terminated string. It
  // is copied first, then freed, as the library allocated it for the caller.
  std::string folded(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  std::free(out);
  return folded;
}

// Each contact takes the score of the first rule that fits: same norm, spoken name as one whole
// word, same consonants, and last the similarity ratio. The fixed scores fall in that order, so a
// stricter kind of match ranks above a looser one.
std::vector<Candidate> _phone_contact_matches(std::string_view name, int limit) {
  std::string key = contacts::_norm(name);
  if (text::len(key) < 2) return {};
  std::string ks = contacts::_skeleton(name);
  std::string raw_key = agent::_raw_key(name);
  // Short skeletons say too little: "papa" leaves only "pp", which many unrelated names would
  // share.
  bool long_skeleton = text::len(ks) >= 3;

  std::vector<Candidate> got;
  Seen seen;
  similarity::SequenceMatcher sm;
  sm.set_seq1(key);
  std::shared_ptr<const Keyed> k = keyed_contacts();
  for (size_t i = 0; i < k->list.size(); ++i) {
    const auto& [nm, num] = k->list[i];
    const Keys& ck = k->keys[i];
    if (ck.norm.empty()) continue;
    double score;
    if (ck.norm == key) {
      // Names that differ only in what the norm folds away score slightly lower, so the literal
      // spelling comes first.
      score = ck.raw == raw_key ? 1.0 : 0.97;
    } else if (std::ranges::find(ck.words, key) != ck.words.end()) {
      score = 0.94;
    } else if (long_skeleton && ck.skeleton == ks) {
      score = 0.92;
    } else {
      // The quick bounds never fall below the ratio, so a pair they already put under the floor
      // is dropped without finding its blocks.
      sm.set_seq2(ck.norm);
      if (sm.real_quick_ratio() < 0.78 || sm.quick_ratio() < 0.78) continue;
      // For the keys "mohan" and "rohan" the common block "ohan" gives 2 * 4 / 10 = 0.8, which is
      // kept. "amit" and "sumit" share "mit", 2 * 3 / 9 = 0.67, and are dropped.
      score = sm.ratio();
    }
    if (score < 0.78) continue;
    if (!first_seen(seen, nm, num)) continue;
    got.push_back({score, nm, num});
  }
  // On equal scores the shorter name leads, and names of equal length keep the order of the
  // phone's list.
  std::stable_sort(got.begin(), got.end(), [](const Candidate& a, const Candidate& b) {
    if (a.score != b.score) return a.score > b.score;
    return text::len(a.name) < text::len(b.name);
  });
  // A negative limit means no limit.
  if (limit >= 0 && got.size() > static_cast<size_t>(limit)) got.resize(static_cast<size_t>(limit));
  return got;
}

std::vector<PhoneContact> _phone_exact(std::string_view name) {
  std::string key = agent::_raw_key(name);
  if (key.size() < 2) return {};
  return exact_in(*keyed_contacts(), key);
}

std::vector<Candidate> _phone_family_matches(std::string_view raw, std::string_view who) {
  // The spoken name and its kin form are left out, since the callers search for those themselves.
  std::set<std::string> skip = {agent::_raw_key(raw), agent::_raw_key(who)};
  std::vector<std::string> fam = contacts::family_names(raw);
  if (fam.empty()) fam = contacts::family_names(who);
  std::vector<Candidate> out;
  if (fam.empty()) return out;
  std::shared_ptr<const Keyed> k = keyed_contacts();
  Seen seen;
  for (const std::string& cand : fam) {
    std::string key = agent::_raw_key(cand);
    if (skip.contains(key)) continue;
    // exact_in removes repeats within one key only. This set also catches a contact reached
    // through two family names. The score 0.98 puts these below a literal hit and above a merely
    // folded one.
    for (const auto& [nm, num] : exact_in(*k, key))
      if (first_seen(seen, nm, num)) out.push_back({0.98, nm, num});
  }
  return out;
}

std::string _learned_canonical(std::string_view who) {
  std::string r = text::strip(contacts::lookup_exact(who).value_or(""));
  // Returns nothing when the learned value is a phone number or the same name again, because
  // neither gives a new name to search for.
  if (r.empty() || contacts::digit_count(r) >= 10 || agent::_raw_key(r) == agent::_raw_key(who)) return "";
  return r;
}

// Tries the strongest evidence first: a spoken number, the one contact with exactly this name, a
// number learned for the name, then a learned name that fits exactly one contact. No result means
// that the caller has to search more widely or ask.
std::optional<PhoneContact> _phone_sure_pick(std::string_view raw, std::string_view who) {
  std::string lit = text::strip(raw);
  if (contacts::digit_count(lit) >= 10) return PhoneContact{lit, digits_of(lit)};

  std::vector<PhoneContact> hits = _phone_exact(lit);
  if (hits.size() == 1) return hits[0];
  if (hits.size() >= 2) return std::nullopt;  // the user must choose

  std::vector<std::string> names = {lit};
  if (who != lit) names.emplace_back(who);
  for (const std::string& n : names) {
    std::string digits = digits_of(contacts::lookup_exact(n).value_or(""));
    if (text::len(digits) >= 10) return PhoneContact{std::string(who), digits};
  }
  // For learned numbers the literal words came first; for learned names the kin form is tried
  // first.
  std::reverse(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string canon = _learned_canonical(n);
    if (canon.empty()) continue;
    std::vector<PhoneContact> c = _phone_exact(canon);
    // A learned name shared by several contacts is not a sure pick, so the next name gets its
    // turn.
    if (c.size() == 1) return c[0];
  }
  return std::nullopt;
}

std::pair<std::string, std::vector<Candidate>> _phone_matches_for(std::string_view spoken) {
  std::string raw = text::strip(spoken);
  std::string who = contacts::kin(raw);
  std::vector<Candidate> got_raw = raw.empty() ? std::vector<Candidate>{} : _phone_contact_matches(raw, 5);

  std::string lit = _literal(raw);
  std::string plain;
  for (char c : lit)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') plain += c;
  // Spoken "papa!" filters down to "papa", so the sign carried meaning. If exactly one top-scoring
  // contact is itself written "papa!", it wins over those that differ only in such signs.
  if (text::strip(plain) != lit) {  // punctuation, symbols, accents or another script
    std::vector<Candidate> same;
    for (const Candidate& c : got_raw)
      if (c.score >= EXACT && _literal(c.name) == lit) same.push_back(c);
    if (same.size() == 1) return {who, same};
  }
  std::vector<Candidate> exact_raw;
  for (const Candidate& c : got_raw)
    if (c.score >= EXACT) exact_raw.push_back(c);
  // A single exact hit for the words as spoken ends the search before kin forms or family names
  // can add rivals.
  if (exact_raw.size() == 1) return {who, exact_raw};

  std::vector<Candidate> got = who != raw ? _phone_contact_matches(who, 5) : got_raw;
  std::vector<Candidate> fam;
  // If the family lookup fails, only its own candidates are lost, and the direct matches still
  // count.
  try {
    fam = _phone_family_matches(raw, who);
  } catch (const std::exception& e) {
    print::tagged("rishte ka milan nahi hua", e.what(), 120);
  }
  if (got.empty() && fam.empty()) return {who, got_raw};

  std::vector<Candidate> merged;
  auto take = [&merged](const std::vector<Candidate>& list) {
    for (const Candidate& c : list) {
      auto it = std::ranges::find_if(merged, [&c](const Candidate& m) { return m.name == c.name && m.number == c.number; });
      if (it == merged.end()) merged.push_back(c);
      else if (c.score > it->score) it->score = c.score;
    }
  };
  take(got);
  take(fam);
  if (who != raw) take(got_raw);
  // Sorted only after all lists are merged, because merging can raise scores. Ties keep the merge
  // order, and the cut to six then drops the weakest.
  std::stable_sort(merged.begin(), merged.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  if (merged.size() > 6) merged.resize(6);
  return {who, merged};
}

}  // namespace calling
