#pragma once
// JSON files read once and kept: read again only after the system told of a change to the file
// (written, replaced, removed, touched), so that the files a command consults cost it no look at
// the disk. Where changes cannot be watched (no folder yet, no support) the file is read each time.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/json_io.h"

namespace kept {

// json_io::read of the file as it is now.
std::optional<json> read(const std::filesystem::path& path, bool allow_bom = false);

// json_io::read_object of the file as it is now.
json read_object(const std::filesystem::path& path, bool allow_bom = false);

// A number that stays while the file is unchanged and is new (never 0) after any change to it,
// and at every call where changes cannot be watched: for a reader that keeps what it made of
// the file itself.
std::uint64_t version(const std::filesystem::path& path);

// version() while changes to the file are watched; no value where they cannot be, so that the
// reader looks at the file itself.
std::optional<std::uint64_t> watched_version(const std::filesystem::path& path);

}  // namespace kept
