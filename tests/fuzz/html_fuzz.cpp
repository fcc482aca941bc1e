// The web page reader over outside HTML: it reads what its regular expressions would read, in
// one pass whatever the page, and character references decode without a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/skills/web/internal.h"
#include "core/skills/web/testing/readable_oracle.h"
#include "core/skills/web/web.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string page = web::drop_invalid_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  for (bool cells : {false, true}) {
    std::string got = web::_readable_text(page, cells);
    // The expressions take time that grows with the square of the page: compare small ones only.
    if (page.size() <= 4096 && got != web::testing::readable_by_regex(page, cells)) __builtin_trap();
  }
  (void)web::unescape(page);
  return 0;
}
