// The routine book: learned.json with its one backup generation, read again only when the
// file changed, and the small operations on it.
#include <chrono>
#include <thread>

#include <fmt/printf.h>

#include "base/json_io.h"
#include "base/print.h"
#include "core/learned/learned.h"
#include "settings/kept.h"
#include "settings/paths.h"

namespace learned {

namespace fs = std::filesystem;

namespace {

struct BookState {
  std::recursive_mutex mu;
  std::optional<fs::path> path;
  std::optional<json> book;
  double seen_at = 0.0;
  std::uint64_t seen_version = 0;  // kept::version of the file when seen_at was taken
  // The file on disk could not be read the last time it changed; a save sets it aside first.
  bool unreadable = false;
};

BookState& state() {
  static BookState s;
  return s;
}

double mtime(const fs::path& p) {
  std::error_code ec;
  auto t = fs::last_write_time(p, ec);
  if (ec) return 0.0;
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

long long size_of(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  if (ec) return -1;
  return static_cast<long long>(n);
}

}  // namespace

void _sleep(double seconds) {
  if (SLEEP_FN) return SLEEP_FN(seconds);
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

const fs::path& PATH() {
  BookState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mu);
  if (!s.path) s.path = paths::data("learned.json");
  return *s.path;
}

void _use_file_for_tests(const fs::path& path) {
  BookState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mu);
  s.path = path;
  s.book.reset();
  s.seen_at = 0.0;
  s.unreadable = false;
}

std::unique_lock<std::recursive_mutex> _hold() { return std::unique_lock<std::recursive_mutex>(state().mu); }

json& _load() {
  BookState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mu);
  const fs::path& path = PATH();
  // Unchanged since the last look: no look at the disk.
  const std::uint64_t version = kept::version(path);
  if (s.book && version == s.seen_version) return *s.book;
  double at = mtime(path);
  s.seen_version = version;
  if (s.book && at == s.seen_at) return *s.book;
  std::optional<json> parsed = at == 0.0 && !fs::exists(path) ? std::nullopt : json_io::read(path);
  const bool broken = at != 0.0 && !(parsed && parsed->is_object());
  if (!parsed || !parsed->is_object()) {
    // A cut or broken book is never taken as empty while its backup still reads.
    fs::path bak = path;
    bak += ".bak";
    parsed = json_io::read(bak);
    if (parsed && parsed->is_object() && broken)
      print::line("[learned] learned.json padh nahi paya -- learned.json.bak se aadatein li");
  }
  if (parsed && parsed->is_object()) {
    s.book = std::move(*parsed);
  } else if (!s.book) {
    s.book = json::object();
  }
  s.unreadable = broken;
  s.seen_at = at;
  return *s.book;
}

void _save(bool allow_empty) {
  BookState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.mu);
  json& book = s.book ? *s.book : _load();
  const fs::path& path = PATH();
  if (book.empty() && !allow_empty && size_of(path) > 4) {
    print::line("[learned] khali kitaab likhne se roka -- purani file waisi hi rahegi");
    return;
  }
  std::error_code ec;
  if (fs::exists(path, ec)) {
    // A file that could not be read would be gone after two saves: keep it aside for good.
    if (s.unreadable) {
      try {
        json_io::keep_aside(path);
      } catch (const std::exception&) {
        // the save goes ahead: a file that does not read holds nothing to keep
      }
    }
    // Only a file that reads becomes the backup: a broken one must never replace a good one.
    try {
      (void)json_io::back_up(path, !s.unreadable && mtime(path) == s.seen_at);
    } catch (const std::exception& e) {
      print::tagged("learned backup", print::describe(e), 120);
    }
  }
  try {
    json_io::write_atomic(path, json_io::dump_indent(book, 2, false));
  } catch (const std::exception& e) {
    print::tagged("learned save", print::describe(e), 120);
    return;
  }
  s.unreadable = false;
  double at = mtime(path);
  if (at != 0.0) s.seen_at = at;
}

json recipes() {
  auto g = _hold();
  json out = json::object();
  for (const auto& [name, routine] : _load().items()) {
    const json& r = routine;  // a lambda may not capture a structured binding (clang 14)
    json sum = json::object();
    auto num = [&](const char* k) { return r.is_object() && r.contains(k) && r[k].is_number() ? r[k] : json(0); };
    sum["runs"] = num("runs");
    sum["ok"] = num("ok");
    sum["steps"] = r.is_object() && r.contains("steps") && r["steps"].is_array() ? r["steps"].size() : 0;
    sum["slots"] = r.is_object() && r.contains("slots") && r["slots"].is_array() ? r["slots"] : json::array();
    out[name] = std::move(sum);
  }
  return out;
}

std::string forget(const std::string& name) {
  auto g = _hold();
  json& book = _load();
  if (!book.contains(name)) return fmt::sprintf("There was no routine named '%s'.", name);
  book.erase(name);
  _save(true);
  return fmt::sprintf("Forgot '%s'.", name);
}

std::vector<std::string> slots_of(const std::string& name) {
  auto g = _hold();
  const json& book = _load();
  std::vector<std::string> out;
  if (!book.contains(name) || !book[name].is_object()) return out;
  const json& r = book[name];
  if (r.contains("slots") && r["slots"].is_array())
    for (const json& s : r["slots"]) out.push_back(s.is_string() ? s.get<std::string>() : s.dump());
  return out;
}

std::string where_of(const std::string& name) {
  auto g = _hold();
  const json& book = _load();
  if (!book.contains(name) || !book[name].is_object()) return "pc";
  const json& w = book[name].value("where", json());
  if (!w.is_string() || w.get<std::string>().empty()) return "pc";
  return w.get<std::string>();
}

void _tally(const std::string& name, bool ok) {
  auto g = _hold();
  json& book = _load();
  if (!book.contains(name) || !book[name].is_object() || book[name].empty()) return;
  json& r = book[name];
  auto bump = [&](const char* k) {
    long long v = r.contains(k) && r[k].is_number_integer() ? r[k].get<long long>() : 0;
    r[k] = v + 1;
  };
  bump("runs");
  if (ok) bump("ok");
  _save();
}

}  // namespace learned
