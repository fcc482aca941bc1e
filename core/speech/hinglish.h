#pragma once
// Devanagari in Latin letters, the way a user types Hinglish (व्हाट्सऐप खोलो -> whatsapp kholo).
// Pure functions over constant tables.
#include <string>
#include <string_view>

namespace hinglish {

// Every Devanagari word in Latin letters, dandas as full stops, white space folded and trimmed;
// a text without Devanagari comes back unchanged. The result holds no Devanagari.
std::string to_roman(std::string_view text);
// One Devanagari word (a maximal run of the block's characters) in Latin letters.
std::string _word(std::u32string_view w);

}  // namespace hinglish
