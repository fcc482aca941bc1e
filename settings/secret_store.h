#pragma once
// The protected secrets file: "VTX1" + the JSON protected for the current user. A "VTX0" +
// base64 file is still read, never written.
#include <filesystem>

#include "base/json.h"

namespace secret_store {

// The object stored at `path`; an empty object for anything unusable. Never throws, prints nothing.
json load(const std::filesystem::path& path);

// True when `path` now holds `data` protected; false when protection failed (nothing written).
// Throws when the folder or file cannot be written.
bool save(const std::filesystem::path& path, const json& data);

// True when `path` exists but does not load (broken, or protected under another key): the
// settings layer keeps such a file aside before overwriting it.
bool unreadable(const std::filesystem::path& path);

}  // namespace secret_store
