// Percent-encoding and query strings from outside: decoding never fails, encoding then decoding
// gives the bytes back, and a query of encoded pairs reads back as those pairs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/http.h"
#include "server/http.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)http::percent_decode(text);
  for (bool slash : {false, true})
    if (http::percent_decode(http::percent_encode(text, slash)) != text) __builtin_trap();

  std::size_t amps = 0;
  for (char c : text) amps += c == '&';
  if (server::parse_query(text).size() > amps + 1) __builtin_trap();
  if (server::url_decode(http::percent_encode(text), true) != text) __builtin_trap();
  // The input cut in two: a key and a value, each encoded, read back as one pair.
  std::string_view key = text.substr(0, text.size() / 2), value = text.substr(text.size() / 2);
  auto pairs = server::parse_query("x=1&" + http::percent_encode(key) + "=" + http::percent_encode(value));
  if (pairs.size() != 2 || pairs[1].first != key || pairs[1].second != value) __builtin_trap();
  return 0;
}
