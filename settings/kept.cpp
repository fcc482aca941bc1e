#include "settings/kept.h"

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/folder_watch.h"

namespace kept {
namespace fs = std::filesystem;
namespace {

struct File {
  std::uint64_t version = 0;
  std::optional<std::optional<json>> plain, bom;  // as last read, each way
};

struct Folder {
  fs::path path;
  int id = -1;
  std::map<std::string, File> files;
};

// Tests make a data folder after another: only the last few folders stay watched.
constexpr size_t kFolders = 8;

// A path as a caller gives it, taken apart once: callers ask for the same few files again and
// again, and normalising a path costs more than the rest of a look.
struct Where {
  fs::path full, dir;
  std::string name;
};
constexpr size_t kWheres = 64;

struct State {
  std::mutex mu;
  std::unordered_map<std::string, Where> wheres;  // by the path as given
  bool tried = false;
  std::unique_ptr<platform::FolderWatch> watch;
  std::list<Folder> folders;  // the last used first
  std::uint64_t versions = 0;
};

State& state() {
  static State* s = new State;  // never destroyed: reads may come from threads at exit
  return *s;
}

void drop(State& s, std::list<Folder>::iterator it) {
  if (it->id >= 0) s.watch->remove(it->id);
  s.folders.erase(it);
}

// The folder's kept files, with what changed since the last look dropped; null when the
// folder cannot be watched.
Folder* folder_of(State& s, const fs::path& dir) {
  if (!s.tried) {
    s.tried = true;
    s.watch = platform::watch_folders();
  }
  if (!s.watch) return nullptr;
  platform::FolderWatch::Changes c = s.watch->changes();
  if (c.all) {
    while (!s.folders.empty()) drop(s, s.folders.begin());
  }
  for (const auto& f : c.files)
    for (Folder& d : s.folders)
      if (d.id == f.folder) d.files.erase(f.name);
  for (int gone : c.gone)
    for (auto it = s.folders.begin(); it != s.folders.end(); ++it)
      if (it->id == gone) {
        s.folders.erase(it);  // the system has already ended its watch
        break;
      }

  // Both sides are normal forms: equal as text when equal as paths.
  auto it = std::find_if(s.folders.begin(), s.folders.end(), [&](const Folder& f) { return f.path.native() == dir.native(); });
  if (it != s.folders.end()) {
    s.folders.splice(s.folders.begin(), s.folders, it);
    return &s.folders.front();
  }
  // Watched before the read that follows, so that no change after it is missed.
  int id = s.watch->add(dir.empty() ? fs::path(".") : dir);
  if (id < 0) return nullptr;
  // The system gives a folder watched twice (by another name) one number: one record for it.
  for (auto same = s.folders.begin(); same != s.folders.end(); ++same)
    if (same->id == id) {
      s.folders.erase(same);
      break;
    }
  s.folders.push_front(Folder{dir, id, {}});
  while (s.folders.size() > kFolders) drop(s, std::prev(s.folders.end()));
  return &s.folders.front();
}

const Where& where_of(State& s, const fs::path& path) {
  auto it = s.wheres.find(path.native());
  if (it != s.wheres.end()) return it->second;
  if (s.wheres.size() >= kWheres) s.wheres.clear();
  Where w;
  w.full = path.lexically_normal();
  w.dir = w.full.parent_path();
  w.name = w.full.filename().string();
  return s.wheres.emplace(path.native(), std::move(w)).first->second;
}

// The file's record; null when its folder cannot be watched.
File* file_of(State& s, const Where& w) {
  Folder* f = folder_of(s, w.dir);
  if (!f) return nullptr;
  auto it = f->files.find(w.name);
  if (it == f->files.end()) it = f->files.emplace(w.name, File{}).first;
  File& file = it->second;
  if (!file.version) file.version = ++s.versions;
  return &file;
}

}  // namespace

std::optional<json> read(const fs::path& path, bool allow_bom) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  const Where& w = where_of(s, path);
  File* file = file_of(s, w);
  if (!file) return json_io::read(w.full, allow_bom);
  std::optional<std::optional<json>>& slot = allow_bom ? file->bom : file->plain;
  if (!slot) slot = json_io::read(w.full, allow_bom);
  return *slot;
}

std::uint64_t version(const fs::path& path) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  File* file = file_of(s, where_of(s, path));
  return file ? file->version : ++s.versions;
}

std::optional<std::uint64_t> watched_version(const fs::path& path) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.mu);
  File* file = file_of(s, where_of(s, path));
  if (!file) return std::nullopt;
  return file->version;
}

json read_object(const fs::path& path, bool allow_bom) {
  std::optional<json> v = read(path, allow_bom);
  return v && v->is_object() ? std::move(*v) : json::object();
}

}  // namespace kept
