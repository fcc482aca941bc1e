#pragma once
// Devanagari in Latin letters, the way a user types Hinglish (व्हाट्सऐप खोलो -> whatsapp kholo),
// and the test for transcripts written in a third script. Pure functions over constant tables.
#include <string>
#include <string_view>

namespace hinglish {

// True when the text holds a character of the Devanagari block (U+0900 to U+097F).
bool has_devanagari(std::string_view text);
// "arabic", "other" or "": decided by the first character that falls in one of the listed
// script ranges; Latin and Devanagari text give "".
std::string other_script(std::string_view text);
// Every Devanagari word in Latin letters, dandas as full stops, white space folded and trimmed;
// a text without Devanagari comes back unchanged. The result holds no Devanagari.
std::string to_roman(std::string_view text);
// One Devanagari word (a maximal run of the block's characters) in Latin letters.
std::string _word(std::u32string_view w);

}  // namespace hinglish
