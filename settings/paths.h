#pragma once
// Where the program's files live. Computed once, at first use, and fixed for the process.
#include <filesystem>
#include <initializer_list>
#include <string>

namespace paths {

namespace fs = std::filesystem;

const fs::path& APP_DIR();     // the program folder (defaults file, release marker, tools)
bool RELEASE();                // release mode
const fs::path& DATA_DIR();    // the data folder
const fs::path& MEMORY_DIR();  // DATA_DIR / "memory"

// DATA_DIR joined with the parts in order; DATA_DIR itself with none. Touches no disk.
fs::path data();
fs::path data(std::initializer_list<std::string_view> parts);
inline fs::path data(std::string_view name) { return data({name}); }

// MEMORY_DIR joined with one name. Touches no disk.
fs::path memory(std::string_view name);

// The values as they would be computed from the environment and disk right now, without
// creating anything (the fixed values above come from the first such computation).
struct Computed {
  fs::path app_dir;
  bool release = false;
  fs::path data_dir;
  fs::path memory_dir;
};
Computed _compute();

// Computes the values now (the first use otherwise does it). Safe to call again.
void load();

}  // namespace paths
