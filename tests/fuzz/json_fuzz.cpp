// The one parse entry for outside JSON, then what is done with a value from outside: printing it
// the Python way and writing it back. None may crash, hang or recurse past the depth limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_io.h"
#include "base/pyprint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool bom : {false, true}) {
    auto parsed = json_io::parse_checked(text, json_io::OUTSIDE_DEPTH, bom);
    if (!parsed.value) continue;
    (void)pyprint::repr(*parsed.value);
    (void)pyprint::str(*parsed.value);
    (void)json_io::dump_line(*parsed.value);
    // What is written back reads back the same.
    auto again = json_io::parse(json_io::dump_line(*parsed.value), json_io::OUTSIDE_DEPTH);
    if (!again || *again != *parsed.value) __builtin_trap();
  }
  return 0;
}
