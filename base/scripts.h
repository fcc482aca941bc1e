#pragma once
// Which writing system a text is in, as far as the assistant cares: Devanagari (Hindi typed or
// heard in its own letters) and the scripts no user of it writes in (a sign of a misheard line).
#include <string>
#include <string_view>

namespace text {

// True for a character of the Devanagari block (U+0900 to U+097F).
bool in_devanagari(char32_t c);
// True when the text holds a character of the Devanagari block.
bool has_devanagari(std::string_view s);
// "arabic" or "other" for the first character of the Arabic or another listed script's ranges;
// Latin and Devanagari text (and anything outside the lists) give "".
std::string other_script(std::string_view s);

}  // namespace text
