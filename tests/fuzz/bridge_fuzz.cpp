// A companion phone's frames as the bridge reads them: the one checked parse, then the envelope's
// canonical text, its signature check and its wire form. A frame the bridge signed itself always
// verifies; nothing may crash or recurse past the depth limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_io.h"
#include "core/bridge/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = json_io::parse(text, json_io::OUTSIDE_DEPTH);
  if (!parsed || !parsed->is_object()) return 0;
  json msg = *parsed;
  (void)bridge::verify(msg, "fuzz-session-key");
  (void)bridge::wire(msg);
  try {
    (void)bridge::canonical(msg);
    if (msg.contains("params")) (void)bridge::params_text(msg["params"]);
    bridge::sign(msg, "fuzz-session-key");
  } catch (const std::exception&) {
    return 0;  // an envelope that cannot be written canonically is refused, not signed
  }
  if (!bridge::verify(msg, "fuzz-session-key")) __builtin_trap();
  return 0;
}
