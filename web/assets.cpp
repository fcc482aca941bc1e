/*
 * Finds a file by key in the sorted table and inflates its zlib stream into a new string, keeping
 * no cache or other state between calls.
 */
#include "web/assets.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "web/assets_table.h"

namespace hud_assets {
namespace {

using detail::ENTRIES;
using detail::ENTRY_COUNT;
using detail::Entry;

const Entry* find(std::string_view rel) {
  const Entry* end = ENTRIES + ENTRY_COUNT;
  // The binary search relies on the table being sorted bytewise. It yields the first key not below
  // rel, which may be a different one, hence the equality check.
  const Entry* it = std::lower_bound(ENTRIES, end, rel,
                                     [](const Entry& e, std::string_view k) { return std::string_view(e.key) < k; });
  if (it == end || std::string_view(it->key) != rel) return nullptr;
  return it;
}

std::string inflate_entry(const Entry& e) {
  std::string out(e.raw_size, '\0');
  uLongf len = e.raw_size;
  // An empty file still has a stream; uncompress wants a buffer it can point at.
  char dummy = 0;
  Bytef* dest = e.raw_size ? reinterpret_cast<Bytef*>(out.data()) : reinterpret_cast<Bytef*>(&dummy);
  // An empty file gets one byte of room, but must still report a length of 0 below; a stream
  // shorter than raw_size is refused too.
  uLongf cap = e.raw_size ? len : 1;
  int rc = uncompress(dest, &cap, reinterpret_cast<const Bytef*>(e.data), e.size);
  if (rc != Z_OK || cap != e.raw_size)
    throw std::runtime_error(std::string("asset ") + e.key + " does not inflate (zlib " + std::to_string(rc) + ")");
  return out;
}

}  // namespace

std::optional<std::string> get(std::string_view rel) {
  if (rel.empty()) return std::nullopt;
  const Entry* e = find(rel);
  if (!e) return std::nullopt;
  return inflate_entry(*e);
}

std::vector<std::string> keys() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < ENTRY_COUNT; ++i)
    if (ENTRIES[i].key) out.emplace_back(ENTRIES[i].key);
  return out;
}

}  // namespace hud_assets
