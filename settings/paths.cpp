#include "settings/paths.h"

#include "base/env.h"
#include "base/text.h"
#include "platform/dirs.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#ifndef VTX_SOURCE_DIR
#define VTX_SOURCE_DIR "."
#endif

namespace paths {
namespace {

using Values = Computed;

bool packaged() {
#ifdef VTX_PACKAGED
  return true;
#else
  return false;
#endif
}

fs::path compute_app_dir() {
  // The packaged program lives in its own folder; a developer build works from the source tree.
  if (packaged()) return platform::executable_dir();
  return fs::path(VTX_SOURCE_DIR);
}

bool compute_release(const fs::path& app_dir) {
  if (env::get("VANTORIX_RELEASE") == "1") return true;
  std::error_code ec;
  if (fs::exists(app_dir / "release.flag", ec)) return true;
  return packaged();
}

fs::path compute_data_dir(bool release, const fs::path& app_dir) {
  std::string forced = text::strip(env::get("VANTORIX_DATA"));
  if (!forced.empty()) return fs::path(forced);
  if (release) {
    std::string appdata = env::get("APPDATA");
    fs::path base = appdata.empty() ? platform::user_data_dir() : fs::path(appdata);
    return base / "Vantorix";
  }
  return app_dir;
}

const Values& values() {
  static Values v;
  static std::once_flag once;
  std::call_once(once, [] {
    v = _compute();
    std::error_code ec;
    fs::create_directories(v.memory_dir, ec);  // a failure shows later, where a file is written
    // What the user says and types is kept here: for the user's eyes only. A developer's data
    // folder is the program folder itself, which keeps the modes its owner gave it.
    constexpr auto owner_only = fs::perms::owner_all;
    fs::permissions(v.memory_dir, owner_only, fs::perm_options::replace, ec);
    if (v.data_dir != v.app_dir) fs::permissions(v.data_dir, owner_only, fs::perm_options::replace, ec);
  });
  return v;
}

}  // namespace

Computed _compute() {
  Computed c;
  c.app_dir = compute_app_dir();
  c.release = compute_release(c.app_dir);
  c.data_dir = compute_data_dir(c.release, c.app_dir);
  c.memory_dir = c.data_dir / "memory";
  return c;
}

void load() { values(); }
const fs::path& APP_DIR() { return values().app_dir; }
bool RELEASE() { return values().release; }
const fs::path& DATA_DIR() { return values().data_dir; }
const fs::path& MEMORY_DIR() { return values().memory_dir; }

fs::path data() { return values().data_dir; }

fs::path data(std::initializer_list<std::string_view> parts) {
  fs::path p = values().data_dir;
  for (auto part : parts) p /= fs::path(part);
  return p;
}

fs::path memory(std::string_view name) { return values().memory_dir / fs::path(name); }

}  // namespace paths
