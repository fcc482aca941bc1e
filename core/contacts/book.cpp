// The contact book: the learned aliases of "contacts.json" joined with the manual entries of the
// settings, and the lookups over it.
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "base/json_io.h"
#include "base/print.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/contacts/contacts.h"
#include "core/contacts/store.h"
#include "settings/config.h"
#include "settings/kept.h"
#include "settings/paths.h"

namespace contacts {

namespace fs = std::filesystem;

const fs::path& STORE() {
  static const fs::path p = paths::memory("contacts.json");
  return p;
}

std::string value_text(const json& v) { return config::text_form(v); }

namespace detail {

std::mutex& write_mutex() {
  static std::mutex mu;
  return mu;
}

json setting_map(const char* key) {
  json v = config::get(key);
  return v.is_object() ? v : json::object();
}

}  // namespace detail

namespace {

// The folded book with what the lookups need of each key, built once per change of its sources.
struct Folded {
  std::vector<std::pair<std::string, json>> entries;
  std::vector<std::string> keys;
  std::vector<std::string> skeletons;  // _skeleton of each key (folded a second time)
  std::unordered_map<std::string, size_t> index;
};

// Bumped by every write of ours, so a write inside one tick of the file clock still counts.
std::uint64_t g_writes = 0;

struct Source {
  std::optional<std::uint64_t> version;  // the watched file's version; none: the look below
  bool exists = false;
  fs::file_time_type mtime{};
  std::uintmax_t size = 0;
  std::uint64_t writes = 0;
  json manual;
  bool operator==(const Source&) const = default;
};

std::mutex g_cache_mu;
std::shared_ptr<const Folded> g_cached;
Source g_cached_src;

std::shared_ptr<const Folded> fold(const json& data, const json& manual) {
  auto f = std::make_shared<Folded>();
  auto put = [&](std::string key, const json& value) {
    // A key that folds to nothing (a number, another script) would match every such text;
    // a null value (a hand edit) names nobody.
    if (key.empty() || value.is_null()) return;
    auto it = f->index.find(key);
    if (it != f->index.end()) {
      f->entries[it->second].second = value;
      return;
    }
    f->index.emplace(key, f->entries.size());
    f->entries.emplace_back(std::move(key), value);
  };
  for (auto it = data.begin(); it != data.end(); ++it) put(_norm(it.key()), it.value());
  for (auto it = manual.begin(); it != manual.end(); ++it) put(_norm(it.key()), it.value());
  for (const auto& e : f->entries) {
    f->keys.push_back(e.first);
    f->skeletons.push_back(_skeleton(e.first));
  }
  return f;
}

// While the file is watched, the last fold is reused until the system tells of a change to it
// (no look at the disk); otherwise while its time and size are unchanged. Either way only while
// our own writes and the manual entries are unchanged too.
std::shared_ptr<const Folded> folded_book() {
  Source src;
  src.manual = detail::setting_map("contacts");
  src.version = kept::watched_version(STORE());
  if (!src.version) {
    std::error_code ec;
    auto st = fs::status(STORE(), ec);
    if (!ec && fs::is_regular_file(st)) {
      src.mtime = fs::last_write_time(STORE(), ec);
      if (!ec) src.size = fs::file_size(STORE(), ec);
      src.exists = !ec;
    }
  }
  {
    std::lock_guard<std::mutex> g(g_cache_mu);
    src.writes = g_writes;
    if (g_cached && g_cached_src == src) return g_cached;
  }
  // Look first, read second: a change in between only costs a rebuild next time.
  auto f = fold(_load(), src.manual);
  std::lock_guard<std::mutex> g(g_cache_mu);
  if (src.writes == g_writes) {
    g_cached = f;
    g_cached_src = src;
  }
  return f;
}

}  // namespace

json _load() {
  json data = json_io::read_object(STORE(), /*allow_bom=*/true);
  return data;
}

namespace detail {

bool save_locked(const json& data) {
  bool ok = true;
  try {
    json_io::write_atomic(STORE(), json_io::dump_indent(data, 2, /*ensure_ascii=*/false));
  } catch (const std::exception& e) {
    print::tagged("contacts", std::string("could not save: ") + e.what(), 0);
    ok = false;
  }
  std::lock_guard<std::mutex> g(g_cache_mu);
  ++g_writes;
  return ok;
}

}  // namespace detail

bool _save(const json& data) {
  std::lock_guard<std::mutex> g(detail::write_mutex());
  return detail::save_locked(data);
}

std::vector<std::pair<std::string, json>> _book() { return folded_book()->entries; }

std::string resolve(std::string_view spoken) {
  std::string s = text::strip(spoken);
  if (s.empty()) return s;
  if (digit_count(s) >= 10) return s;
  auto book = folded_book();
  if (book->entries.empty()) return s;
  std::string key = _norm(s);
  if (auto it = book->index.find(key); it != book->index.end())
    return value_text(book->entries[it->second].second);
  auto close = similarity::get_close_matches(key, book->keys, 1, 0.72);
  if (!close.empty()) return value_text(book->entries[book->index.at(close.front())].second);
  std::string sk = _skeleton(s);
  if (!sk.empty())
    for (size_t i = 0; i < book->skeletons.size(); ++i)
      if (book->skeletons[i] == sk) return value_text(book->entries[i].second);
  return s;
}

bool is_known(std::string_view spoken) {
  std::string s = text::strip(spoken);
  if (s.empty()) return false;
  std::string key = _norm(s);
  if (!key.empty() && folded_book()->index.count(key)) return true;
  return resolve(s) != s;
}

std::optional<std::string> lookup_exact(std::string_view spoken) {
  std::string key = _norm(spoken);
  if (key.empty()) return std::nullopt;
  auto book = folded_book();
  auto it = book->index.find(key);
  if (it == book->index.end()) return std::nullopt;
  return value_text(book->entries[it->second].second);
}

int forget(std::string_view name) {
  std::string key = _norm(name);
  if (key.empty()) return 0;
  std::lock_guard<std::mutex> g(detail::write_mutex());
  json data = _load();
  json kept = json::object();
  int removed = 0;
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (_norm(it.key()) == key || _norm(value_text(it.value())) == key) {
      ++removed;
    } else {
      kept[it.key()] = it.value();
    }
  }
  if (removed > 0) detail::save_locked(kept);
  return removed;
}

}  // namespace contacts
