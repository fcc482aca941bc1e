#include "core/agent/neighbours.h"

#include <algorithm>

#include "base/print.h"
#include "base/regex.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/agent/frame.h"

namespace agent {

namespace {

// One replaceable implementation behind a lock; nullptr puts the stand-in back.
template <class I>
class Slot {
 public:
  explicit Slot(std::function<std::shared_ptr<I>()> make) : make_(std::move(make)) {}
  std::shared_ptr<I> get() {
    std::lock_guard<std::mutex> g(mu_);
    if (!cur_) cur_ = make_();
    return cur_;
  }
  void set(std::shared_ptr<I> p) {
    std::lock_guard<std::mutex> g(mu_);
    cur_ = p ? std::move(p) : make_();
  }

 private:
  std::mutex mu_;
  std::function<std::shared_ptr<I>()> make_;
  std::shared_ptr<I> cur_;
};

Slot<ContactsBook>& contacts_slot() {
  static Slot<ContactsBook> s([] { return std::make_shared<BookInMemory>(); });
  return s;
}
Slot<DeviceRegistry>& devices_slot() {
  static Slot<DeviceRegistry> s([] { return std::make_shared<DevicesInMemory>(); });
  return s;
}
Slot<NumberedChoices>& choices_slot() {
  static Slot<NumberedChoices> s([] { return std::make_shared<ChoicesInMemory>(); });
  return s;
}

bool is_vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// The consonants of a folding key, spaces left out.
std::string skeleton(std::string_view key) {
  std::string out;
  for (char c : key)
    if (c != ' ' && !is_vowel(c)) out += c;
  return out;
}

size_t digit_count(std::string_view s) {
  size_t n = 0;
  for (char32_t c : text::to_u32(s))
    if (text::isdecimal(c)) ++n;
  return n;
}

}  // namespace

// ---- BookInMemory

BookInMemory::BookInMemory(const std::vector<std::string>& names) {
  for (const std::string& n : names) add(n, n);
}

void BookInMemory::add(std::string_view spoken, std::string value) {
  std::string key = norm(spoken);
  std::lock_guard<std::mutex> g(mu_);
  for (auto& e : entries_)
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  entries_.emplace_back(std::move(key), std::move(value));
}

void BookInMemory::add_kin(std::string_view word, std::string contact) {
  std::lock_guard<std::mutex> g(mu_);
  kin_.emplace_back(std::string(word), std::move(contact));
}

std::vector<std::pair<std::string, std::string>> BookInMemory::book() {
  std::lock_guard<std::mutex> g(mu_);
  return entries_;
}

std::string BookInMemory::norm(std::string_view name) {
  std::string low = text::lower(name);
  std::string out;
  for (char c : low) {
    if (c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (c >= 'a' && c <= 'z') {
      if (out.empty() || out.back() != c) out += c;
    }
  }
  return text::strip(out);
}

std::string BookInMemory::resolve(std::string_view spoken) {
  std::string s = text::strip(spoken);
  if (digit_count(s) >= 10) return s;
  auto entries = book();
  if (entries.empty()) return s;
  std::string key = norm(s);
  if (key.empty()) return s;
  for (const auto& [k, v] : entries)
    if (k == key) return v;
  std::vector<std::string> keys;
  for (const auto& e : entries) keys.push_back(e.first);
  auto close = similarity::get_close_matches(key, keys, 1, 0.72);
  if (!close.empty())
    for (const auto& [k, v] : entries)
      if (k == close[0]) return v;
  std::string sk = skeleton(key);
  if (!sk.empty())
    for (const auto& [k, v] : entries)
      if (skeleton(k) == sk) return v;
  return s;
}

int BookInMemory::forget(std::string_view name) {
  std::string key = norm(name);
  if (key.empty()) return 0;
  std::lock_guard<std::mutex> g(mu_);
  size_t before = entries_.size();
  std::erase_if(entries_, [&](const auto& e) { return e.first == key || norm(e.second) == key; });
  return static_cast<int>(before - entries_.size());
}

void BookInMemory::learn(std::string_view spoken, std::string_view canonical) {
  std::string s = text::strip(spoken), c = text::strip(canonical);
  if (s.empty() || c.empty() || text::len(c) > 40) return;
  add(s, c);
  add(c, c);
}

bool BookInMemory::is_known(std::string_view spoken) {
  std::string s = text::strip(spoken);
  if (s.empty()) return false;
  std::string key = norm(s);
  for (const auto& e : book())
    if (e.first == key) return true;
  return resolve(s) != s;
}

std::string BookInMemory::kin(std::string_view name) {
  static const re::Pattern not_letter("[^a-z ]");
  std::string word = not_letter.sub("", text::lower(name));
  std::lock_guard<std::mutex> g(mu_);
  for (const auto& [w, c] : kin_)
    if (w == word) return c;
  return text::strip(name);
}

const KinFamilies& kin_families() {
  static const KinFamilies families = {
      {"mother",
       {"mom", "mum", "mummy", "mummy ji", "mummyji", "mumma", "mommy", "mommy ji", "maa", "ma",
        "mother", "ammi", "amma", "mataji", "mata ji"}},
      {"father",
       {"dad", "daddy", "papa", "papa ji", "papaji", "pappa", "father", "abu", "abbu", "abba",
        "pitaji", "pita ji", "bapu"}},
  };
  return families;
}

const std::vector<std::string>& not_family_keys() {
  static const std::vector<std::string> keys = {"mama", "nana", "papi", "mamu", "mami", "dadi", "nani"};
  return keys;
}

std::optional<std::string> BookInMemory::family_of(std::string_view name) {
  auto letters = [](std::string_view s) {
    std::string out;
    for (char c : text::lower(s))
      if (c >= 'a' && c <= 'z') out += c;
    return out;
  };
  const std::vector<std::string>& excluded = not_family_keys();
  auto in_family = [&](const std::vector<std::string>& words, std::string_view w) {
    std::string raw = letters(w), key = norm(w);
    bool key_counts = std::find(excluded.begin(), excluded.end(), key) == excluded.end();
    for (const std::string& word : words) {
      if (letters(word) == raw) return true;
      if (key_counts && norm(word) == key) return true;
    }
    return false;
  };
  std::string raw = letters(name);
  if (raw.empty()) return std::nullopt;
  for (const auto& [family, words] : kin_families())
    if (in_family(words, name)) return family;
  std::vector<std::pair<std::string, std::string>> tied;
  {
    std::lock_guard<std::mutex> g(mu_);
    tied = kin_;
  }
  for (const auto& [word, contact] : tied) {
    if (letters(contact) != raw) continue;
    for (const auto& [family, words] : kin_families())
      if (in_family(words, word)) return family;
  }
  return std::nullopt;
}

std::shared_ptr<ContactsBook> contacts() { return contacts_slot().get(); }
void set_contacts(std::shared_ptr<ContactsBook> book) { contacts_slot().set(std::move(book)); }

// ---- DevicesInMemory

namespace {

bool is_phone_kind(std::string_view kind) { return text::startswith(text::lower(kind), "ph"); }

json ids_as_target(const std::vector<std::string>& ids) {
  if (ids.empty()) return "";
  if (ids.size() == 1) return ids[0];
  return json(ids);
}

// The ids a selection names: none for the empty text or a word for all.
std::vector<std::string> selection_ids(const json& which) {
  static const std::vector<std::string> all_words = {"all",  "sab",   "sabhi", "sare",
                                                     "saare", "*",    "sabpe", "sabpar"};
  static const re::Pattern sep(R"(\s*(?:,|/|\+|\band\b|\baur\b|\bor\b|\bya\b)\s*)", re::I);
  std::vector<std::string> ids;
  auto take = [&](const std::string& raw) {
    std::string id = text::strip(raw);
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  if (which.is_array()) {
    for (const json& v : which)
      if (v.is_string()) take(v.get<std::string>());
    return ids;
  }
  if (!which.is_string()) return ids;
  std::string w = text::strip(which.get<std::string>());
  if (w.empty() ||
      std::find(all_words.begin(), all_words.end(), text::lower(w)) != all_words.end())
    return ids;
  for (const std::string& part : sep.split(w)) take(part);
  return ids;
}

}  // namespace

DevicesInMemory::DevicesInMemory() = default;

void DevicesInMemory::set_phones(json rows) {
  std::lock_guard<std::mutex> g(mu_);
  phones_ = rows.is_array() ? std::move(rows) : json::array();
}

void DevicesInMemory::set_pc_label(std::string label) {
  std::lock_guard<std::mutex> g(mu_);
  pc_label_ = std::move(label);
}

std::string DevicesInMemory::focus() {
  std::lock_guard<std::mutex> g(mu_);
  return focus_;
}

json DevicesInMemory::target(std::string_view kind) {
  std::lock_guard<std::mutex> g(mu_);
  return ids_as_target(is_phone_kind(kind) ? phone_target_ : pc_target_);
}

json DevicesInMemory::rows(bool) {
  std::lock_guard<std::mutex> g(mu_);
  json pcs = json::array({json{{"id", "this"}, {"kind", "pc"}, {"label", pc_label_}}});
  return json{{"phones", phones_}, {"pcs", pcs}};
}

json DevicesInMemory::list_all(bool fresh) {
  json out = rows(fresh);
  out["target"] = json{{"phone", target("phone")}, {"pc", target("pc")}};
  out["focus"] = focus();
  return out;
}

std::string DevicesInMemory::label_of(std::string_view kind, std::string_view dev_id) {
  json list = rows(false)[is_phone_kind(kind) ? "phones" : "pcs"];
  for (const json& r : list)
    if (r.value("id", "") == dev_id) return r.value("label", "");
  return "";
}

std::string DevicesInMemory::select(std::string_view kind, const json& which) {
  bool phone = is_phone_kind(kind);
  std::vector<std::string> ids = selection_ids(which);
  {
    std::lock_guard<std::mutex> g(mu_);
    (phone ? phone_target_ : pc_target_) = ids;
    focus_ = phone ? "phone" : "pc";
  }
  std::string plural = phone ? "phones" : "PCs";
  if (ids.empty()) return "Now working on ALL " + plural + ".";
  if (ids.size() == 1) return "Now working only on " + label_of(kind, ids[0]) + ".";
  std::vector<std::string> labels;
  for (const std::string& id : ids) labels.push_back(label_of(kind, id));
  return "Now working on " + std::to_string(ids.size()) + " " + plural + ": " +
         text::join(labels, ", ") + ".";
}

std::shared_ptr<DeviceRegistry> devices() { return devices_slot().get(); }
void set_devices(std::shared_ptr<DeviceRegistry> registry) { devices_slot().set(std::move(registry)); }

// ---- ChoicesInMemory

ChoicePending ChoicesInMemory::pending() {
  std::lock_guard<std::mutex> g(mu_);
  return p_;
}
void ChoicesInMemory::set(ChoicePending p) {
  std::lock_guard<std::mutex> g(mu_);
  p_ = std::move(p);
}
void ChoicesInMemory::clear() { set(ChoicePending{}); }

std::string ChoicesInMemory::offer(std::string kind, const json& labels, const json& data, std::string_view prompt) {
  auto first5 = [](const json& v) {
    json out = json::array();
    if (v.is_array())
      for (size_t i = 0; i < v.size() && i < 5; ++i) out.push_back(v[i]);
    return out;
  };
  ChoicePending p{std::move(kind), first5(labels), first5(data), now_seconds()};
  std::vector<std::string> items;
  for (size_t i = 0; i < p.labels.size(); ++i) {
    const json& l = p.labels[i];
    items.push_back(std::to_string(i + 1) + ") " + (l.is_string() ? l.get<std::string>() : l.dump()));
  }
  std::string said = std::string(prompt) + " " + text::join(items, "   ") + "   -- say the number.";
  set(std::move(p));
  return said;
}

namespace {

bool offer_waiting(const ChoicePending& p) {
  return truthy(p.labels) && now_seconds() - p.at < CHOICE_LIFETIME;
}

// A pick read as a whole number the way int() reads it: an integer, or digits with an optional
// sign and white space around them; anything else is no number.
std::optional<long long> whole_number(const json& n) {
  if (n.is_number_integer()) return n.get<long long>();
  if (n.is_number_float()) {
    double d = n.get<double>();
    if (d != d || d > 1e15 || d < -1e15) return std::nullopt;
    return static_cast<long long>(d);
  }
  if (!n.is_string()) return std::nullopt;
  std::string s = text::strip(n.get<std::string>());
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (i == s.size() || s.size() - i > 15) return std::nullopt;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  long long v = std::stoll(s.substr(i));
  return s[0] == '-' ? -v : v;
}

}  // namespace

bool ChoicesInMemory::waiting() {
  std::lock_guard<std::mutex> g(mu_);
  return offer_waiting(p_);
}

std::optional<double> ChoicesInMemory::offered_at() {
  std::lock_guard<std::mutex> g(mu_);
  if (!truthy(p_.labels)) return std::nullopt;
  return p_.at;
}

std::optional<ChoiceTaken> ChoicesInMemory::take(const json& n) {
  std::lock_guard<std::mutex> g(mu_);
  if (!offer_waiting(p_)) return std::nullopt;
  std::optional<long long> v = whole_number(n);
  if (!v) return std::nullopt;
  long long i = *v - 1;
  if (!p_.data.is_array() || i < 0 || i >= static_cast<long long>(p_.data.size())) return std::nullopt;
  ChoiceTaken out{p_.kind, p_.data[static_cast<size_t>(i)]};
  p_ = ChoicePending{};
  return out;
}

std::shared_ptr<NumberedChoices> choices() { return choices_slot().get(); }
void set_choices(std::shared_ptr<NumberedChoices> c) { choices_slot().set(std::move(c)); }

// ---- phone side

bool phone_has_focus() {
  try {
    auto reg = devices();
    if (reg->focus() != "phone") return false;
    if (truthy(reg->target("phone"))) return true;
    json phones = reg->rows().value("phones", json::array());
    return phones.is_array() && !phones.empty();
  } catch (const std::exception&) {
    return false;
  }
}

std::string _target_dev() { return _target_dev(now_seconds()); }

std::string _target_dev(double now) {
  if (TARGET_DEV_FN) return TARGET_DEV_FN();
  std::string dev = _ask_dev.get_str("dev");
  double at = _ask_dev.get_num("at");
  if (!dev.empty() && now - at < life::ASK_DEV) return dev;
  return phone_has_focus() ? "phone" : "pc";
}

std::string _device_pick(const json& dev_id) {
  std::string msg = devices()->select("phone", dev_id);
  double at = _after_phone_pick.get_num("at");
  bool fresh = now_seconds() - at < life::AFTER_PHONE_PICK;
  PhonePickRecord::Action fn = _after_phone_pick.take();
  if (fn && fresh) {
    try {
      std::string more = fn();
      msg.append(1, ' ').append(more);
    } catch (const std::exception& e) {
      msg += " (" + text::cut(print::describe(e), 80) + ")";
    }
  }
  return text::strip(msg);
}

}  // namespace agent
