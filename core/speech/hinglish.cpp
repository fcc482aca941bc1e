/*
 * Turns Devanagari text into the Latin spelling a user would type. to_roman() cuts the text into
 * runs of Devanagari and hands each run to _word(), which first looks the whole word up in
 * LEXICON() and otherwise spells it letter by letter. The spelling takes two passes: the first
 * groups characters into Units, the second decides for each bare consonant whether its unwritten
 * "a" is spoken. The tables are function statics, built on first use and constant from then on, so
 * the result of a call does not depend on earlier ones.
 */
#include "core/speech/hinglish.h"

#include <unordered_map>
#include <vector>

#include "base/scripts.h"
#include "base/text.h"

namespace hinglish {
namespace {

constexpr char32_t VIRAMA = 0x094D;
constexpr char32_t NUKTA = 0x093C;
constexpr char32_t ANUSVARA = 0x0902;
constexpr char32_t CHANDRA = 0x0901;

// Keys are written with the separate nukta sign, never the precomposed letters.
const std::unordered_map<std::u32string, std::string>& LEXICON() {
  // The initializer runs once, on the first call, and the language makes that first call safe
  // across threads.
  static const std::unordered_map<std::u32string, std::string> table = [] {
    static const std::pair<const char*, const char*> rows[] = {
        {"ओपन", "open"},
        {"क्लोज", "close"},
        {"क्लोज़", "close"},
        {"सर्च", "search"},
        {"मैसेज", "message"},
        {"मेसेज", "message"},
        {"मैसेजेस", "messages"},
        {"कॉल", "call"},
        {"काल", "call"},
        {"प्ले", "play"},
        {"स्टॉप", "stop"},
        {"पॉज़", "pause"},
        {"पॉज", "pause"},
        {"फोन", "phone"},
        {"फ़ोन", "phone"},
        {"मोड", "mode"},
        {"ऑन", "on"},
        {"ऑफ", "off"},
        {"ऑफ़", "off"},
        {"नंबर", "number"},
        {"नम्बर", "number"},
        {"वन", "one"},
        {"टू", "two"},
        {"थ्री", "three"},
        {"फोर", "four"},
        {"फाइव", "five"},
        {"क्लिक", "click"},
        {"टैप", "tap"},
        {"स्क्रॉल", "scroll"},
        {"स्क्रोल", "scroll"},
        {"हाय", "hi"},
        {"हाई", "hi"},
        {"हाइ", "hi"},
        {"हेलो", "hello"},
        {"हैलो", "hello"},
        {"हलो", "hello"},
        {"ओके", "ok"},
        {"ओकेय", "okay"},
        {"ब्रो", "bro"},
        {"वीडियो", "video"},
        {"विडियो", "video"},
        {"सॉन्ग", "song"},
        {"सॉंग", "song"},
        {"सोंग", "song"},
        {"सांग", "song"},
        {"लेटेस्ट", "latest"},
        {"मूवी", "movie"},
        {"मूवीज़", "movies"},
        {"ऐप", "app"},
        {"एप", "app"},
        {"अप्प", "app"},
        {"एप्प", "app"},
        {"टाइप", "type"},
        {"सेंड", "send"},
        {"यस", "yes"},
        {"नो", "no"},
        {"नेक्स्ट", "next"},
        {"बैक", "back"},
        {"होम", "home"},
        {"द", "the"},
        {"ऑल", "all"},
        {"न्यू", "new"},
        {"स्क्रीन", "screen"},
        {"व्हाट्सऐप", "whatsapp"},
        {"व्हाट्सएप", "whatsapp"},
        {"वॉट्सऐप", "whatsapp"},
        {"वाट्सएप", "whatsapp"},
        {"व्हाट्सप्प", "whatsapp"},
        {"वाट्सऐप", "whatsapp"},
        {"वॉट्सएप", "whatsapp"},
        {"व्हाट्सअप", "whatsapp"},
        {"यूट्यूब", "youtube"},
        {"यूटूब", "youtube"},
        {"इंस्टाग्राम", "instagram"},
        {"इंस्टा", "insta"},
        {"फेसबुक", "facebook"},
        {"अमेज़न", "amazon"},
        {"अमेजन", "amazon"},
        {"अमेज़ॉन", "amazon"},
        {"फ्लिपकार्ट", "flipkart"},
        {"स्पॉटिफाई", "spotify"},
        {"स्पॉटिफ़ाई", "spotify"},
        {"जीमेल", "gmail"},
        {"क्रोम", "chrome"},
        {"कैमरा", "camera"},
        {"सेटिंग्स", "settings"},
        {"सेटिंग", "setting"},
        {"गूगल", "google"},
        {"टेलीग्राम", "telegram"},
        {"गैलरी", "gallery"},
        {"कैलकुलेटर", "calculator"},
        {"मम्मी", "mummy"},
        {"मॉम", "mom"},
        {"पापा", "papa"},
        {"डैड", "dad"},
        {"दीदी", "didi"},
        {"डैडी", "daddy"},
        {"थैंक्यू", "thank you"},
        {"थैंक्स", "thanks"},
        {"गुड", "good"},
        {"मॉर्निंग", "morning"},
        {"नाइट", "night"},
        {"प्लीज़", "please"},
        {"प्लीज", "please"},
        {"सॉरी", "sorry"},
        {"बाय", "bye"},
        {"सिंह", "singh"},
        {"रिप्लाई", "reply"},
        {"चैट", "chat"},
        {"ग्रुप", "group"},
        {"स्टेटस", "status"},
        {"वीडियोकॉल", "video call"},
        {"रिकॉर्ड", "record"},
        {"रिकॉर्डिंग", "recording"},
        {"स्क्रीनशॉट", "screenshot"},
        {"वॉल्यूम", "volume"},
        {"म्यूट", "mute"},
        {"अप", "up"},
        {"डाउन", "down"},
        {"ओपनकर", "open kar"},
    };
    std::unordered_map<std::u32string, std::string> m;
    // emplace() keeps the first row when a key comes twice, so a later row cannot override an
    // earlier one.
    for (const auto& [k, v] : rows) m.emplace(text::to_u32(k), v);
    return m;
  }();
  return table;
}

// Vowels that stand on their own. Long aa is "aa" here but "a" as a sign in MATRAS(), so हुआ gives
// "huaa" while नाम gives "nam".
const std::unordered_map<char32_t, const char*>& VOWELS() {
  static const std::unordered_map<char32_t, const char*> m = {
      {0x0905, "a"}, {0x0906, "aa"}, {0x0907, "i"},  {0x0908, "i"}, {0x0909, "u"}, {0x090A, "u"}, {0x090B, "ri"},
      {0x090F, "e"}, {0x0910, "ai"}, {0x0913, "o"}, {0x0914, "au"}, {0x0911, "o"}, {0x090D, "e"}};
  return m;
}

// Vowel signs that follow a consonant and replace its unwritten "a": क with 0x093F gives "ki".
const std::unordered_map<char32_t, const char*>& MATRAS() {
  static const std::unordered_map<char32_t, const char*> m = {
      {0x093E, "a"}, {0x093F, "i"}, {0x0940, "i"},  {0x0941, "u"}, {0x0942, "u"}, {0x0943, "ri"},
      {0x0947, "e"}, {0x0948, "ai"}, {0x094B, "o"}, {0x094C, "au"}, {0x0949, "o"}, {0x0945, "e"}};
  return m;
}

const std::unordered_map<char32_t, const char*>& CONS() {
  static const std::unordered_map<char32_t, const char*> m = {
      {0x0915, "k"},  {0x0916, "kh"}, {0x0917, "g"},   {0x0918, "gh"}, {0x0919, "n"},  {0x091A, "ch"},
      {0x091B, "chh"}, {0x091C, "j"}, {0x091D, "jh"},  {0x091E, "n"},  {0x091F, "t"},  {0x0920, "th"},
      {0x0921, "d"},  {0x0922, "dh"}, {0x0923, "n"},   {0x0924, "t"},  {0x0925, "th"}, {0x0926, "d"},
      {0x0927, "dh"}, {0x0928, "n"},  {0x092A, "p"},   {0x092B, "ph"}, {0x092C, "b"},  {0x092D, "bh"},
      {0x092E, "m"},  {0x092F, "y"},  {0x0930, "r"},   {0x0932, "l"},  {0x0935, "v"},  {0x0936, "sh"},
      {0x0937, "sh"}, {0x0938, "s"},  {0x0939, "h"},   {0x0933, "l"}};
  return m;
}

// Letters whose Latin form changes under a nukta, such as 0x091C from "j" to "z". A letter without
// an entry keeps its form from CONS().
const std::unordered_map<char32_t, const char*>& WITH_NUKTA() {
  static const std::unordered_map<char32_t, const char*> m = {
      {0x0915, "q"}, {0x0916, "kh"}, {0x0917, "g"}, {0x091C, "z"}, {0x0921, "r"}, {0x0922, "rh"}, {0x092B, "f"}};
  return m;
}

// True for 0x092A to 0x092E, the letters before which a nasal sign is written "m".
bool labial(char32_t c) { return c >= 0x092A && c <= 0x092E; }

// V is a vowel or a digit, C a bare consonant whose "a" is still undecided, CX a consonant with
// its vowel sign, CH a consonant cut short by a virama, N a nasal sign.
enum class Kind { V, C, CX, CH, N };

struct Unit {
  std::string rom;
  Kind kind;
};

// CH and N do not count, so a consonant after them keeps its "a": संगती gives "sangati", not
// "sangti".
bool vowel_bearing(Kind k) { return k == Kind::V || k == Kind::CX || k == Kind::C; }

}  // namespace

std::string _word(std::u32string_view w) {
  // Only the whole run is looked up, not its parts: फ़ोन is "phone" from the table, but फ़ोनकॉल is
  // spelled out as "fonkol".
  if (auto it = LEXICON().find(std::u32string(w)); it != LEXICON().end()) return it->second;
  const auto& cons = CONS();
  const auto& vowels = VOWELS();
  const auto& matras = MATRAS();
  std::vector<Unit> units;
  size_t i = 0;
  while (i < w.size()) {
    char32_t c = w[i];
    if (c >= 0x0966 && c <= 0x096F) {
      // A digit goes in as V so that the second pass copies it without adding an "a".
      units.push_back({std::string(1, static_cast<char>('0' + (c - 0x0966))), Kind::V});
      ++i;
    } else if (auto v = vowels.find(c); v != vowels.end()) {
      units.push_back({v->second, Kind::V});
      ++i;
    } else if (auto k = cons.find(c); k != cons.end()) {
      std::string base = k->second;
      ++i;
      // The nukta sits between the letter and its virama or vowel sign, so it has to be consumed
      // before those are looked for. Otherwise ज़्यादा would lose its virama and not start with
      // "zy".
      if (i < w.size() && w[i] == NUKTA) {
        if (auto n = WITH_NUKTA().find(c); n != WITH_NUKTA().end()) base = n->second;
        ++i;
      }
      if (i < w.size() && w[i] == VIRAMA) {
        units.push_back({base, Kind::CH});
        ++i;
      } else if (auto m = i < w.size() ? matras.find(w[i]) : matras.end(); m != matras.end()) {
        units.push_back({base + m->second, Kind::CX});
        ++i;
      } else {
        units.push_back({base, Kind::C});
      }
    } else if (c == ANUSVARA || c == CHANDRA) {
      // The nasal takes its sound from the next letter: संभव gives "sambhav", हिंदी gives "hindi".
      // At the end of the word there is no next letter and it becomes "n", as in "han".
      bool lab = i + 1 < w.size() && labial(w[i + 1]);
      units.push_back({lab ? "m" : "n", Kind::N});
      ++i;
    } else {
      ++i;  // visarga, stray signs, precomposed nukta letters and the rest of the block
    }
  }
  std::string out;
  for (size_t k = 0; k < units.size(); ++k) {
    const Unit& u = units[k];
    if (u.kind != Kind::C) {
      out += u.rom;
      continue;
    }
    bool last = k + 1 == units.size();
    // The "a" goes at the end of a word, and also between a vowel-bearing unit and a consonant
    // with a vowel sign. In कमला the first unit has nothing before it and stays "ka", the second
    // is dropped to "m", and "la" follows: "kamla". In नमक the middle unit is followed by a bare
    // consonant, so it stays "ma": "namak". Testing `last` and k > 0 first keeps both neighbour
    // lookups inside the vector.
    bool drop = last || (units[k + 1].kind == Kind::CX && k > 0 && vowel_bearing(units[k - 1].kind));
    out += u.rom;
    if (!drop) out += 'a';
  }
  return out;
}

std::string to_roman(std::string_view t) {
  if (!text::has_devanagari(t)) return std::string(t);
  std::u32string s = text::to_u32(t);
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = s[i];
    // Dandas belong to the Devanagari block, so they are tested before the word branch, and the
    // word loop stops at them too. That way "ओके।" still finds ओके in the lexicon.
    if (c == 0x0964 || c == 0x0965) {
      out.push_back(U'.');
      ++i;
    } else if (text::in_devanagari(c)) {
      size_t j = i;
      while (j < s.size() && text::in_devanagari(s[j]) && s[j] != 0x0964 && s[j] != 0x0965) ++j;
      out += text::to_u32(_word(std::u32string_view(s).substr(i, j - i)));
      i = j;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  // Every run of white space becomes one space, and the ends are trimmed.
  std::u32string folded;
  // A space is held back until the next visible character arrives, so none is written at either
  // end. Folding runs after the spelling because a word can come out empty and leave the spaces on
  // both its sides next to each other.
  bool in_space = false;
  for (char32_t c : out) {
    if (text::isspace(c)) {
      in_space = true;
      continue;
    }
    if (in_space && !folded.empty()) folded.push_back(U' ');
    in_space = false;
    folded.push_back(c);
  }
  return text::to_utf8(folded);
}

}  // namespace hinglish
