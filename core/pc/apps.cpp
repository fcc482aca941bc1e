// Installed apps (the freedesktop application entries), opening an app by spoken name, the
// app-name tests and the sound-alike suggestions.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

#include "base/trace.h"
#include "base/regex.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/pc/pc.h"
#include "core/pc/walk.h"
#include "platform/programs.h"

namespace pc {

namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>> BUILTINS = {
    {"notepad", "notepad"},       {"calculator", "calc"},    {"calc", "calc"},
    {"command prompt", "cmd"},    {"cmd", "cmd"},            {"terminal", "wt"},
    {"explorer", "explorer"},     {"file explorer", "explorer"}, {"files", "explorer"},
    {"paint", "mspaint"},         {"mspaint", "mspaint"},    {"task manager", "taskmgr"},
    {"control panel", "control"}, {"wordpad", "write"},      {"notpad", "notepad"},
    {"settings", "ms-settings:"}, {"snipping tool", "snippingtool"},
};

namespace {

std::mutex cache_mu;
std::optional<NameMap> index_cache;
std::optional<NameMap> startapps_cache;
std::uint64_t lists_made = 0;  // grows with every list kept above, under cache_mu
// The names both lists give, kept with the count of lists it was made from.
std::shared_ptr<const std::vector<std::string>> pool_cache;
std::uint64_t pool_made = UINT64_MAX;

void add_first(NameMap& m, std::string key, std::string value) {
  for (const auto& kv : m)
    if (kv.first == key) return;
  m.emplace_back(std::move(key), std::move(value));
}

bool is_desktop_file(const fs::path& p) { return text::endswith(text::lower(p.filename().string()), ".desktop"); }

std::string desktop_id(const fs::path& file, const fs::path& root) {
  std::error_code ec;
  std::string r = fs::relative(file, root, ec).string();
  if (ec) r = file.filename().string();
  std::replace(r.begin(), r.end(), '/', '-');
  return r;
}

// Every shown application entry, in folder order and top-down inside each folder.
std::vector<platform::AppEntry> entries() {
  std::vector<platform::AppEntry> out;
  for (const fs::path& dir : platform::application_dirs()) {
    walk_top_down(dir, [&](const fs::path& folder, const std::vector<std::string>& files) {
      for (const auto& f : files) {
        fs::path p = folder / f;
        if (!is_desktop_file(p)) continue;
        auto e = platform::read_desktop_entry(p, desktop_id(p, dir));
        if (e && !e->hidden) out.push_back(std::move(*e));
      }
      return false;
    });
  }
  return out;
}

bool has_category(const platform::AppEntry& e, std::initializer_list<const char*> cats) {
  for (const auto& c : e.categories)
    for (const char* want : cats)
      if (c == want) return true;
  return false;
}

// The entry that plays the part of one of the built-in Windows programs on this desktop.
std::optional<platform::AppEntry> builtin_entry(const std::string& command) {
  auto all = entries();
  auto first = [&](auto pred) -> std::optional<platform::AppEntry> {
    for (const auto& e : all)
      if (pred(e)) return e;
    return std::nullopt;
  };
  auto cat = [&](std::initializer_list<const char*> cats) {
    return first([&](const platform::AppEntry& e) { return has_category(e, cats); });
  };
  if (command == "notepad") return cat({"TextEditor"});
  if (command == "calc") return cat({"Calculator"});
  if (command == "cmd" || command == "wt") return cat({"TerminalEmulator"});
  if (command == "explorer") return cat({"FileManager"});
  if (command == "mspaint") return cat({"RasterGraphics"});
  if (command == "taskmgr") return cat({"Monitor"});
  if (command == "write") {
    if (auto e = cat({"WordProcessor"})) return e;
    return cat({"TextEditor"});
  }
  if (command == "control" || command == "ms-settings:")
    return first([](const platform::AppEntry& e) {
      return has_category(e, {"Settings", "DesktopSettings"}) && !has_category(e, {"X-GNOME-Settings-Panel"}) &&
             has_category(e, {"System", "GNOME", "XFCE", "KDE", "X-XFCE-SettingsDialog", "DesktopSettings"});
    });
  if (command == "snippingtool")
    return first([](const platform::AppEntry& e) {
      return text::contains(text::lower(e.id), "screenshot") || text::contains(text::lower(e.name), "screenshot");
    });
  return std::nullopt;
}

std::vector<std::string> keys_of(const NameMap& m) {
  std::vector<std::string> out;
  for (const auto& kv : m) out.push_back(kv.first);
  return out;
}

std::vector<std::string> build_pool() {
  std::vector<std::string> pool;
  std::set<std::string> seen;
  auto add = [&](const std::string& n) {
    if (seen.insert(n).second) pool.push_back(n);
  };
  for (const auto& kv : _startapps()) add(kv.first);
  for (const auto& kv : app_index()) add(kv.first);
  for (const auto& kv : BUILTINS) add(kv.first);
  return pool;
}

// Every name an app can be called by; made again only when a list was read again.
std::shared_ptr<const std::vector<std::string>> default_pool() {
  std::uint64_t made = 0;
  {
    std::lock_guard<std::mutex> g(cache_mu);
    if (pool_cache && pool_made == lists_made && index_cache && startapps_cache) return pool_cache;
    made = lists_made;
  }
  auto pool = std::make_shared<const std::vector<std::string>>(build_pool());
  std::lock_guard<std::mutex> g(cache_mu);
  // Lists read while this one was made leave the count moved: the next call makes it again.
  pool_cache = pool;
  pool_made = made;
  return pool;
}

}  // namespace

// ---- the two lists

NameMap _build_index() {
  NameMap m;
  for (const fs::path& dir : platform::application_dirs()) {
    walk_top_down(dir, [&](const fs::path& folder, const std::vector<std::string>& files) {
      for (const auto& f : files) {
        fs::path p = folder / f;
        if (!is_desktop_file(p)) continue;
        auto e = platform::read_desktop_entry(p, desktop_id(p, dir));
        if (!e || e->hidden) continue;
        add_first(m, text::lower(p.stem().string()), p.string());
      }
      return false;
    });
  }
  return m;
}

NameMap app_index(bool refresh) {
  {
    std::lock_guard<std::mutex> g(cache_mu);
    if (index_cache && !refresh) return *index_cache;
  }
  NameMap built = _build_index();
  std::lock_guard<std::mutex> g(cache_mu);
  index_cache = built;
  ++lists_made;
  return built;
}

NameMap _startapps(bool refresh) {
  {
    std::lock_guard<std::mutex> g(cache_mu);
    if (startapps_cache && !refresh) return *startapps_cache;
  }
  NameMap m;
  try {
    for (const auto& e : entries()) {
      std::string name = text::strip(e.name), id = text::strip(e.id);
      if (!name.empty() && !id.empty()) add_first(m, text::lower(name), id);
    }
  } catch (const std::exception&) {
    // a failed read keeps what was read so far
  }
  std::lock_guard<std::mutex> g(cache_mu);
  startapps_cache = m;
  ++lists_made;
  return m;
}

std::vector<std::string> list_apps(const std::string& query, long limit) {
  std::set<std::string> names;
  for (const auto& kv : _startapps()) names.insert(text::title(kv.first));
  for (const auto& kv : app_index()) names.insert(text::title(kv.first));
  std::vector<std::string> out;
  std::string q = text::lower(query);
  for (const auto& n : names) {
    if (static_cast<long>(out.size()) >= limit) break;
    if (!q.empty() && !text::contains(text::lower(n), q)) continue;
    out.push_back(n);
  }
  return out;
}

std::string scan(const std::string& query) {
  std::vector<std::string> apps = list_apps();
  std::set<std::string> procs;
  std::vector<std::string> drives;
  try {
    auto programs = platform::programs();
    for (const auto& p : programs->processes())
      if (!p.name.empty()) procs.insert(p.name);
    drives = programs->drives();
  } catch (const std::exception&) {
    procs.clear();
    drives.clear();
  }
  if (!query.empty()) {
    auto hits = list_apps(query);
    if (hits.empty()) return "No app named '" + query + "' was found.";
    if (hits.size() > 15) hits.resize(15);
    return "Apps matching '" + query + "': " + text::join(hits, ", ");
  }
  NameMap start = _startapps();
  size_t count = start.size();
  if (count == 0) {
    std::set<std::string> distinct;
    for (const auto& a : apps) distinct.insert(text::lower(a));
    count = distinct.size();
  }
  std::vector<std::string> some(apps.begin(), apps.begin() + std::min<size_t>(12, apps.size()));
  return std::to_string(count) + " apps installed, " + std::to_string(procs.size()) +
         " processes running, drives: " + (drives.empty() ? std::string("?") : text::join(drives, ", ")) +
         ". Some names: " + text::join(some, ", ");
}

// ---- matching

bool _word_starts_with(std::string_view name, std::string_view key) {
  static const re::Pattern SEP(R"([\s\-_.]+)");
  // ASCII names are split by hand, at the same characters (\s is tab to carriage return and the
  // space there): a name list is walked for every one-word command.
  if (text::is_ascii(name)) {
    auto sep = [](char c) { return text::is_ascii_blank(c) || c == '-' || c == '_' || c == '.'; };
    for (size_t i = 0; i < name.size();) {
      size_t j = i;
      while (j < name.size() && !sep(name[j])) ++j;
      if (!key.empty() && text::startswith(name.substr(i, j - i), key)) return true;
      i = j;
      while (i < name.size() && sep(name[i])) ++i;
    }
    return key.empty();
  }
  for (const auto& piece : SEP.split(name))
    if (text::startswith(piece, key)) return true;
  return false;
}

std::optional<std::string> _match(std::string_view key, const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (n == key) return n;
  size_t klen = text::len(key);
  for (const auto& n : names)
    if (text::startswith(n, key)) return n;
  if (klen >= 4)
    for (const auto& n : names)
      if (_word_starts_with(n, key)) return n;
  if (klen >= 5)
    for (const auto& n : names)
      if (text::contains(n, key)) return n;
  if (names.empty()) return std::nullopt;
  auto close = similarity::get_close_matches(key, names, 1, klen >= 5 ? 0.7 : 0.85);
  if (!close.empty()) return close[0];
  return std::nullopt;
}

namespace {
const re::Pattern& TAIL() {
  static const re::Pattern p(R"([\s.!?,;:]+$)");
  return p;
}
const re::Pattern& PATHLIKE() {
  static const re::Pattern p(R"(\.\w)");
  return p;
}
}  // namespace

void warm_patterns() {
  TAIL();
  PATHLIKE();
  _skel("warm");
  _word_starts_with("a b", "b");
  _names_browser("");
  _means_up("");
}

AppOpened open_app_untraced(const std::string& name) {
  std::string cleaned = TAIL().sub("", text::strip(name));
  std::string key = text::strip(text::lower(cleaned));
  // An empty name names nothing; opening the first app on the list would be a guess.
  if (key.empty()) return {false, false, "", "No app named '" + cleaned + "' was found -- nothing was opened."};
  auto programs = platform::programs();
  for (const auto& [spoken, command] : BUILTINS) {
    if (spoken != key) continue;
    try {
      auto e = builtin_entry(command);
      if (!e) throw std::runtime_error("this desktop has no program for " + command);
      programs->launch_app(e->id);
      return {true, true, cleaned, "Opened " + cleaned + "."};
    } catch (const std::exception&) {
      // a built-in that will not start: the installed apps are tried next
    }
    break;
  }
  NameMap start = _startapps();
  if (auto m = _match(key, keys_of(start))) {
    try {
      for (const auto& kv : start)
        if (kv.first == *m) {
          programs->launch_app(kv.second);
          return {true, true, text::title(*m), "Opened " + text::title(*m) + "."};
        }
    } catch (const std::exception&) {
      // an app that will not start: the application entries are tried next
    }
  }
  NameMap index = app_index();
  if (auto m = _match(key, keys_of(index))) {
    try {
      for (const auto& kv : index)
        if (kv.first == *m) {
          programs->launch_file(kv.second);
          return {true, true, text::title(*m), "Opened " + text::title(*m) + "."};
        }
    } catch (const std::exception&) {
      // an entry that will not start: the name may still be a path
    }
  }
  if (text::contains(cleaned, "\\") || text::contains(cleaned, "/") || text::contains(cleaned, ":") ||
      PATHLIKE().search(cleaned)) {
    try {
      programs->open(cleaned);
      return {true, true, cleaned, "Opened " + cleaned + "."};
    } catch (const std::exception& e) {
      return {false, true, "", "Could not open " + cleaned + ": " + e.what()};
    }
  }
  return {false, false, "", "No app named '" + cleaned + "' was found -- nothing was opened."};
}

AppOpened open_app(const std::string& name) {
  return trace::call("pc.open_app", [&] { return open_app_untraced(name); }, name);
}

// ---- sound-alike names

std::string _skel(std::string_view s) {
  static const re::Pattern NON_AZ("[^a-z]");
  static const re::Pattern WVB("[wvb]");
  static const re::Pattern VOWELS("[aeiou]");
  static const re::Pattern RUNS(R"((.)\1+)");
  std::string t = NON_AZ.sub("", text::lower(s));
  t = text::replace(t, "ph", "f");
  t = WVB.sub("w", t);
  t = text::replace(t, "h", "");
  t = VOWELS.sub("", t);
  return RUNS.sub(R"(\1)", t);
}

bool _same_shape(std::string_view ks, std::string_view asl) {
  if (ks.empty() || asl.empty()) return false;
  std::string_view shorter = ks, longer = asl;
  if (asl.size() < ks.size()) std::swap(shorter, longer);
  if (shorter.size() >= 3 && longer.find(shorter) != std::string_view::npos) return true;
  return static_cast<double>(shorter.size()) / static_cast<double>(longer.size()) >= 0.8;
}

std::vector<std::string> near_apps(const std::string& name, size_t n,
                                   const std::optional<std::vector<std::string>>& names) {
  std::string key = text::strip(text::lower(name));
  if (text::len(key) < 3) return {};
  std::string ks = _skel(key);
  std::shared_ptr<const std::vector<std::string>> all = names ? nullptr : default_pool();
  const std::vector<std::string>& pool = names ? *names : *all;
  std::vector<std::pair<double, std::string>> kept;
  for (const auto& entry : pool) {
    std::string a = text::strip(text::lower(entry));
    if (a.empty()) continue;
    double raw = similarity::ratio(key, a);
    std::string asl = _skel(a);
    double sk = (!ks.empty() && !asl.empty()) ? similarity::ratio(ks, asl) : 0.0;
    double best = std::max(raw, sk);
    if (best >= 0.64 && _same_shape(ks, asl)) kept.emplace_back(best, a);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first > y.first;
    return text::len(x.second) < text::len(y.second);
  });
  std::vector<std::string> out;
  for (const auto& [score, a] : kept) {
    if (out.size() >= n) break;
    if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  }
  return out;
}

bool looks_like_app(const std::string& name, const std::optional<std::vector<std::string>>& names) {
  if (LOOKS_LIKE_APP_FN && !names) return LOOKS_LIKE_APP_FN(name);
  std::string key = text::strip(text::lower(name));
  if (text::len(key) < 3) return false;
  if (names) return _match(key, *names).has_value();
  return _match(key, *default_pool()).has_value();
}


}  // namespace pc
