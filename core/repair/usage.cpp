// How often each contact was called or messaged (contact_usage.json in the memory folder), and
// the live vocabulary ranked by it: the names recognition is told to expect next.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "base/json_io.h"
#include "base/print.h"
#include "base/text.h"
#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/language/tables/vocab.h"
#include "core/repair/repair.h"
#include "settings/paths.h"

namespace repair {

namespace fs = std::filesystem;

namespace {

// In seconds, like the clock it is compared with.
constexpr double VOCAB_LIFE = 60.0;
// The cut is made before the names are looked up in the phone, so a counted name that is no longer
// a contact still takes a place.
constexpr size_t TOP_USED = 25;

// Common apps worth naming to recognition when the phone has them, as they are spelt.
constexpr std::string_view VOCAB_APPS[] = {
    "Amazon",  "Flipkart", "Instagram", "Facebook", "Telegram", "Snapchat", "Truecaller",
    "Paytm",   "PhonePe",  "Spotify",   "Netflix",  "Hotstar",  "Meesho",   "Myntra",
    "Swiggy",  "Zomato",   "BGMI",      "Gallery",  "Camera",   "Calculator", "Settings",
};

const fs::path& USAGE_PATH() {
  static const fs::path p = paths::memory("contact_usage.json");
  return p;
}

// Live calls (no PC lock) and work turns may record at once: one read-increment-write at a time.
std::mutex usage_mu;

// The mutex guards both the time and the list. An empty list stands for no cache at all, whatever
// the time says.
struct VocabCache {
  std::mutex mu;
  double at = 0.0;
  Words list;
};
VocabCache& VOCAB_LIVE() {
  static VocabCache c;
  return c;
}

// Goes through the replaceable clock, so a test can age the cache without waiting.
double now() { return CLOCK_FN ? CLOCK_FN() : agent::now_seconds(); }

// A stored count read as a whole number; a count that is no number throws.
long long whole(const json& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_unsigned()) return static_cast<long long>(v.get<unsigned long long>());
  // The fraction is dropped toward zero, so 2.9 counts as 2.
  if (v.is_number_float()) return static_cast<long long>(std::trunc(v.get<double>()));
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    std::string s = text::strip(v.get<std::string>());
    size_t used = 0;
    long long n = 0;
    try {
      n = std::stoll(s, &used, 10);
    } catch (const std::exception&) {
      used = 0;
    }
    // The whole text has to be the number: " 12 " is read as 12, but for "12a" the parse stops
    // after two of three characters and the count is refused. Text that does not parse or
    // overflows arrives here with nothing used and is refused as well.
    if (!s.empty() && used == s.size()) return n;
  }
  throw std::invalid_argument("count is no whole number: " + v.dump());
}

size_t digits_in(std::string_view s) {
  size_t n = 0;
  for (char32_t c : text::to_u32(s))
    if (text::isdigit(c)) ++n;
  return n;
}

// Only A-Z, a-z and single spaces are left of a phone's contact name.
std::string clean_name(std::string_view name) {
  // Works byte by byte, so each byte of a non-ASCII letter turns into a space. "Ravi-Bhai" becomes
  // "Ravi Bhai", and a name written wholly in Devanagari ends up empty, which the caller's length
  // test drops.
  std::string out(name);
  for (char& c : out)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ')) c = ' ';
  return text::normalize_spaces(out);
}

// Keeps the first position of a repeated word. The order is the ranking, so a later duplicate must
// not move it.
void add_once(Words& out, const std::string& w) {
  if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
}

// Names come out in the phone's cleaned spelling, most used first and then the family words. The
// map links the stored spelling, the phone's and the family word through one common key.
void add_contacts(Words& out) {
  std::unordered_map<std::string, std::string> by_key;
  for (const auto& [name, number] : seams::calling->phone_contacts(false)) {
    std::string clean = clean_name(name);
    size_t n = text::len(clean);
    if (n >= 2 && n <= 30) by_key.emplace(agent::_raw_key(name), clean);  // the first contact keeps its key
  }
  std::vector<std::pair<std::string, long long>> used;
  json usage = _usage_load();
  // One unreadable count throws and ends the whole step. Nothing has been added to the list by
  // then, so the vocabulary is left with app names only.
  for (auto it = usage.begin(); it != usage.end(); ++it) used.emplace_back(it.key(), whole(it.value()));
  // A stable sort, so names with equal counts keep the order they have in the file and the list
  // does not shuffle between builds.
  std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (used.size() > TOP_USED) used.resize(TOP_USED);
  for (const auto& [name, count] : used) {
    auto hit = by_key.find(agent::_raw_key(name));
    if (hit != by_key.end()) add_once(out, hit->second);
  }
  // Family words follow the used names, so a relative who is called often keeps the higher place.
  for (const auto& [family, words] : agent::kin_families())
    for (const std::string& word : words) {
      auto hit = by_key.find(agent::_raw_key(word));
      if (hit != by_key.end()) add_once(out, hit->second);
    }
}

void add_apps(Words& out) {
  std::vector<std::string> pkgs = seams::phone_apps->phone_packages();
  // The binary search below needs the packages in sorted order.
  std::sort(pkgs.begin(), pkgs.end());
  for (std::string_view name : VOCAB_APPS) {
    std::optional<std::string> pkg = agent::APP_PACKAGES.get(text::lower(name));
    if (pkg && std::binary_search(pkgs.begin(), pkgs.end(), *pkg)) add_once(out, std::string(name));
  }
}

}  // namespace

// Always gives an object, so callers can loop over it without checking. A file with no readable
// object looks like no usage yet.
json _usage_load() {
  std::optional<json> v = json_io::read(USAGE_PATH());
  if (!v || !v->is_object()) return json::object();
  return *v;
}

void _contact_used(std::string_view name) {
  std::string key = text::strip(name);
  // Seven or more digits mean a bare phone number, which is no use as a name to expect. Digits are
  // counted apart from spacing, so "98765 43210" counts as ten.
  if (key.empty() || digits_in(key) >= 7) return;
  const char* test = std::getenv("VANTORIX_TEST");
  if (test && *test) return;
  // Held from the read to the write. Otherwise two calls could both read 4 and both write 5,
  // losing one.
  std::lock_guard<std::mutex> g(usage_mu);
  try {
    std::optional<json> stored = json_io::read(USAGE_PATH());
    json usage = stored && stored->is_object() ? *stored : json::object();
    // A stored count that is no number throws here, before anything is written, so the file stays
    // as it was.
    long long before = usage.contains(key) ? whole(usage[key]) : 0;
    usage[key] = before + 1;
    std::error_code ec;
    // Counts that could not be read are kept aside, not silently replaced.
    if ((!stored || !stored->is_object()) && fs::exists(USAGE_PATH(), ec)) json_io::keep_aside(USAGE_PATH());
    json_io::write_atomic(USAGE_PATH(), json_io::dump_indent(usage, 1, false));
  } catch (const std::exception& e) {
    // Counting is a side matter: a failure is printed and goes no further, so the call or message
    // it belongs to is not disturbed.
    print::tagged("contact usage nahi likha", print::describe(e), 100);
  }
}

Words _live_vocab() {
  // The list is built from the phone's contacts and apps, so any other target gets none.
  if (agent::_target_dev() != "phone") return {};
  VocabCache& cache = VOCAB_LIVE();
  double t = now();
  {
    std::lock_guard<std::mutex> g(cache.mu);
    // A list built at 1000 is served until just before 1060. An empty one is never served, so a
    // phone that gave nothing is asked again on the next call. The lock is released before the
    // slow reads below, so two callers may build at once and the later one's list stays.
    if (!cache.list.empty() && t - cache.at < VOCAB_LIFE) return cache.list;
  }
  Words out;
  try {
    add_contacts(out);
  } catch (const std::exception& e) {
    print::tagged("live vocab nahi bana", print::describe(e), 100);
  }
  // Tried separately from the contacts, so a failure there still leaves the app names, and the
  // reverse.
  try {
    add_apps(out);
  } catch (const std::exception& e) {
    print::tagged("app ke naam hint mein nahi gaye", print::describe(e), 100);
  }
  std::lock_guard<std::mutex> g(cache.mu);
  // The age counts from before the build started. A list cut short by a failure is kept as well,
  // and served for the same time if it is not empty.
  cache.at = t;
  cache.list = out;
  return out;
}

// Tests need this between cases: their fake clock starts at the same moment each time, so a list
// from the case before would still look fresh.
void _reset_vocab_cache() {
  VocabCache& cache = VOCAB_LIVE();
  std::lock_guard<std::mutex> g(cache.mu);
  cache.at = 0.0;
  cache.list.clear();
}

}  // namespace repair
