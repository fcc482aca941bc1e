/*
 * Tells scripts apart by fixed code point ranges, decoding the text first and stopping at the
 * first character that decides.
 */
#include "base/scripts.h"

#include "base/text.h"

namespace text {

bool in_devanagari(char32_t c) { return c >= 0x0900 && c <= 0x097F; }

bool has_devanagari(std::string_view s) {
  for (char32_t c : to_u32(s))
    if (in_devanagari(c)) return true;
  return false;
}

// Mixed text is named after whichever listed range turns up first; text that is empty, or only
// Latin or Devanagari, gives "".
std::string other_script(std::string_view s) {
  for (char32_t c : to_u32(s)) {
    if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
        (c >= 0xFE70 && c <= 0xFEFF))
      return "arabic";
    if ((c >= 0x0980 && c <= 0x0DFF) || (c >= 0x0400 && c <= 0x04FF) || (c >= 0x0E00 && c <= 0x0E7F) ||
        (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF))
      return "other";
  }
  return "";
}

}  // namespace text
