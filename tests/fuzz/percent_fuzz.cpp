// Percent-encoding from outside: decoding never fails, and encoding then decoding gives the
// bytes back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/http.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)http::percent_decode(text);
  for (bool slash : {false, true})
    if (http::percent_decode(http::percent_encode(text, slash)) != text) __builtin_trap();
  return 0;
}
