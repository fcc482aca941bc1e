#pragma once
// The table that the build writes from the page folder (see tools/embed.cpp). Read it through
// web/assets.h.
#include <cstddef>

namespace hud_assets::detail {

struct Entry {
  const char* key;        // relative path, "/" separators, no leading "/"
  const char* data;       // one zlib stream
  std::size_t size;       // bytes of the stream
  std::size_t raw_size;   // bytes once inflated
};

extern const Entry ENTRIES[];      // sorted by key
extern const std::size_t ENTRY_COUNT;

}  // namespace hud_assets::detail
