#pragma once
// The page asset store: every file of the page folder, packed into the program at build time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hud_assets {

// The file stored under exactly `rel` ("index.html", "vendor/fonts.css"), inflated afresh on
// each call; no value for a key that is not stored. No normalising: a leading "/", a
// backslash, a ".." step or other letter case is simply not found. Throws std::runtime_error
// when a stored stream does not inflate (the build never makes one).
std::optional<std::string> get(std::string_view rel);

// Every stored key, sorted.
std::vector<std::string> keys();

}  // namespace hud_assets
