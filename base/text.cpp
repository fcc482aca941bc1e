/*
 * Gives Python-like string operations on UTF-8 text held in std::string and std::string_view.
 * Decoding goes through next, which turns bytes into code points, and encoding through append,
 * which turns them back; byte_at and len convert between code point indexes and byte offsets.
 * Functions that need context or random access, such as lower and splitlines, decode into a
 * std::u32string first, while others walk the bytes directly. Character tests combine utf8proc's
 * general categories with range tables from the included .inc file. The functions share no mutable
 * state, so they can be called in any order.
 */
#include "base/text.h"

#include <utf8proc.h>

#include <algorithm>
#include <stdexcept>

namespace text {
namespace {

// Both ends are inclusive. in_ranges needs its table sorted by lo and free of overlaps.
struct CharRange {
  char32_t lo, hi;
};
// Maps one code point to at most three. Unused slots of to hold 0, which map_full skips, and
// full_case needs the table sorted by c.
struct FullCase {
  char32_t c;
  char32_t to[3];
};

#include "base/text_tables.inc"

// The search finds the first range that starts above c, so the one before it is the sole
// candidate. With ranges 10-20 and 30-40, c = 25 lands on 30-40, steps back to 10-20 and fails 25
// <= 20.
template <size_t N>
bool in_ranges(const CharRange (&table)[N], char32_t c) {
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char32_t v, const CharRange& r) { return v < r.lo; });
  // The begin test comes first because a c below the lowest lo has no earlier range to step back
  // to.
  return it != std::begin(table) && c <= std::prev(it)->hi;
}

// Null means that c has no entry, which sends map_full to the simple one-to-one mapping.
template <size_t N>
const FullCase* full_case(const FullCase (&table)[N], char32_t c) {
  auto it = std::lower_bound(std::begin(table), std::end(table), c,
                             [](const FullCase& f, char32_t v) { return f.c < v; });
  // lower_bound may stop at a larger code point than c, hence the equality check.
  return it != std::end(table) && it->c == c ? it : nullptr;
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i] and advances i. An ill-formed sequence yields U+FFFD and
// consumes its maximal valid prefix (at least one byte), as Python's errors="replace" does.
char32_t next(std::string_view s, size_t& i, bool* ok = nullptr) {
  // Bytes are read as unsigned, since a plain char may be signed and would then compare below 0x80
  // for non-ASCII bytes. The caller must ensure i < s.size().
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (ok) *ok = true;
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t need;
  // Allowed range of the second byte. Some lead bytes narrow it below; later bytes use the full
  // 0x80-0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F;
    // After 0xE0 a second byte under 0xA0 would be an overlong form of a value below 0x800.
    if (c == 0xE0) lo = 0xA0;
    // After 0xED a second byte above 0x9F would encode a surrogate, 0xD800 to 0xDFFF.
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07;
    // The same two limits for four bytes: 0xF0 must reach at least 0x10000, and 0xF4 must not pass
    // 0x10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte or an impossible lead byte is consumed alone, so a caller's loop
    // still moves forward.
    ++i;
    if (ok) *ok = false;
    return kReplacement;
  }
  size_t j = i + 1;
  for (size_t k = 0; k < need; ++k, ++j) {
    unsigned char lo_k = k == 0 ? lo : 0x80, hi_k = k == 0 ? hi : 0xBF;
    if (j >= s.size() || b(j) < lo_k || b(j) > hi_k) {
      // The offending byte is not consumed, as it may start the next character. For E2 82 62 the
      // loop stops at 62, i moves by two, and the following call returns 'b'.
      i = j;
      if (ok) *ok = false;
      return kReplacement;
    }
    // Each continuation byte adds six bits: C3 A9 starts with cp = 3 and gives (3 << 6) | 0x29 =
    // 0xE9.
    cp = (cp << 6) | (b(j) & 0x3F);
  }
  i = j;
  return cp;
}

void append(std::string& out, char32_t c) {
  // Surrogates and values past 0x10FFFF have no UTF-8 form, so what is appended here is well
  // formed whatever c is.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Splits 16 bits as 4 + 6 + 6: 0x20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Byte offset of code point index n (clamped to the end).
size_t byte_at(std::string_view s, size_t n) {
  // Walks from the start, so the cost grows with n. An ill-formed sequence counts as one code
  // point, just as len counts it, which keeps both in step.
  size_t i = 0;
  while (n > 0 && i < s.size()) {
    next(s, i);
    --n;
  }
  return i;
}

// Copies s[from, to) keeping valid sequences byte for byte and turning ill-formed ones into
// U+FFFD, so every result is valid UTF-8.
std::string copy_valid(std::string_view s, size_t from, size_t to) {
  // next looks at the whole of s, not just up to to, so to is expected to be a code point
  // boundary, as the offsets from byte_at are. The reserve is a hint only: one bad byte grows into
  // the three bytes of U+FFFD.
  std::string out;
  out.reserve(to - from);
  size_t i = from;
  while (i < to) {
    size_t at = i;
    bool ok;
    char32_t c = next(s, i, &ok);
    if (ok)
      out.append(s.substr(at, i - at));
    else
      append(out, c);
  }
  return out;
}

utf8proc_category_t category(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

bool is_title_cat(char32_t c) { return category(c) == UTF8PROC_CATEGORY_LT; }
// isupper and islower here are the text overloads for char32_t, not the C library's functions.
bool is_cased(char32_t c) { return isupper(c) || islower(c) || is_title_cat(c); }

// Close to Unicode's Case_Ignorable: marks, format characters, modifiers and the apostrophes
// and dots that sit inside words. Only the final-sigma rule uses it.
bool is_case_ignorable(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      break;
  }
  switch (c) {
    case 0x27: case 0x2E: case 0x3A: case 0x5E: case 0x60: case 0xB7: case 0x387: case 0x55F:
    case 0x5F4: case 0x2018: case 0x2019: case 0x2024: case 0x2027: case 0xFE13: case 0xFE52:
    case 0xFE55: case 0xFF07: case 0xFF0E: case 0xFF1A:
      return true;
    default:
      return false;
  }
}

// Capital sigma lowers to final sigma at the end of a word.
char32_t lower_sigma(const std::u32string& u, size_t i) {
  // Signed, so that the backward scan can end at -1 when nothing but ignorable characters, or
  // nothing at all, comes before the sigma.
  long j = static_cast<long>(i) - 1;
  while (j >= 0 && is_case_ignorable(u[j])) --j;
  // Two conditions make a sigma final: a cased letter before it and none after it, ignorable
  // characters skipped on both sides. In "ΟΔΟΣ ΣΑ" the first sigma follows a cased letter and
  // meets a space, so it becomes 0x3C2; the second has a space before it and becomes 0x3C3.
  bool final_sigma = j >= 0 && is_cased(u[j]);
  if (final_sigma) {
    size_t k = i + 1;
    while (k < u.size() && is_case_ignorable(u[k])) ++k;
    final_sigma = k == u.size() || !is_cased(u[k]);
  }
  return final_sigma ? 0x3C2 : 0x3C3;
}

// The table wins over the simple mapping, because utf8proc's simple functions return a single code
// point and can't express results such as ß to SS.
template <size_t N>
void map_full(std::string& out, char32_t c, const FullCase (&table)[N],
              utf8proc_int32_t (*simple)(utf8proc_int32_t)) {
  if (const FullCase* f = full_case(table, c)) {
    for (char32_t t : f->to)
      if (t) append(out, t);
    return;
  }
  append(out, static_cast<char32_t>(simple(static_cast<utf8proc_int32_t>(c))));
}

// Takes the whole text and an index instead of one character, because the sigma rule looks at its
// neighbours. Callers therefore decode first.
void lower_at(std::string& out, const std::u32string& u, size_t i) {
  if (u[i] == 0x3A3)
    append(out, lower_sigma(u, i));
  else
    map_full(out, u[i], kFullLower, utf8proc_tolower);
}

std::u32string set_of(std::string_view chars) { return to_u32(chars); }

bool in_set(const std::u32string& set, char32_t c) {
  return set.find(c) != std::u32string::npos;
}

// Tries three ways in turn: trimming bytes while both ends are ASCII, trimming code points in
// place when the text is valid, and decoding everything. The later ways start again from the full
// text, so what the first one trimmed is not carried over.
template <class Pred>
std::string strip_if(std::string_view s, bool left, bool right, Pred pred) {
  // Most texts are ASCII at both ends: then the bytes are the code points.
  size_t i = 0, j = s.size();
  bool ascii = true;
  if (left) {
    while (i < j && static_cast<unsigned char>(s[i]) < 0x80 && pred(static_cast<char32_t>(s[i]))) ++i;
    // Stopping at a non-ASCII byte settles nothing, as it may begin a character that pred accepts,
    // such as U+00A0. Stopping at an ASCII byte means pred refused it, so this end is done.
    ascii = i == j || static_cast<unsigned char>(s[i]) < 0x80;
  }
  // Skipped once the left end has left the ASCII path, since its result would be thrown away.
  if (ascii && right) {
    while (j > i && static_cast<unsigned char>(s[j - 1]) < 0x80 && pred(static_cast<char32_t>(s[j - 1]))) --j;
    ascii = j == i || static_cast<unsigned char>(s[j - 1]) < 0x80;
  }
  if (ascii) return std::string(s.substr(i, j - i));
  // Valid UTF-8 is cut in place, code point by code point from each end; only a text with bad
  // bytes is decoded whole (they come back as replacement characters).
  bool ok = true;
  for (size_t k = 0; k < s.size() && ok;) next(s, k, &ok);
  if (ok) {
    size_t a = 0, b = s.size();
    // next moves k ahead, and a follows only after pred has accepted the character, so a stays at
    // the start of the first one refused.
    if (left)
      for (size_t k = a; a < b && pred(next(s, k)); k = a) a = k;
    if (right)
      while (b > a) {
        // Steps back over continuation bytes (10xxxxxx) to the lead byte. This relies on the text
        // having just been found valid.
        size_t k = b - 1;
        while (k > a && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
        // next advances its index, so it works on a copy; k must keep the character's start to
        // become the new end.
        size_t e = k;
        if (!pred(next(s, e))) break;
        b = k;
      }
    return std::string(s.substr(a, b - a));
  }
  std::u32string u = to_u32(s);
  size_t a = 0, b = u.size();
  if (left)
    while (a < b && pred(u[a])) ++a;
  if (right)
    while (b > a && pred(u[b - 1])) --b;
  return to_utf8(std::u32string_view(u).substr(a, b - a));
}

template <class Pred>
bool all_of(std::string_view s, Pred pred) {
  // Python's class tests are false for an empty text, which the loop alone would report as true.
  if (s.empty()) return false;
  size_t i = 0;
  while (i < s.size())
    if (!pred(next(s, i))) return false;
  return true;
}

// Python clamps slice bounds: negative counts from the end, then into [0, n].
size_t clamp_index(long i, size_t n) {
  // For n = 5, -3 becomes 2 and -100 becomes -95, then 0. The negative case must be settled before
  // the cast to size_t, where it would wrap to a huge value.
  if (i < 0) {
    i += static_cast<long>(n);
    if (i < 0) i = 0;
  }
  return std::min(static_cast<size_t>(i), n);
}

}  // namespace

// ---- decoding / encoding

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is an upper bound and out does not
  // reallocate.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) out += next(s, i);
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append(out, c);
  return out;
}

std::string to_utf8(char32_t c) {
  std::string out;
  append(out, c);
  return out;
}

// Stops at the first ill-formed sequence; an empty text is valid.
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  bool ok = true;
  while (i < s.size() && ok) next(s, i, &ok);
  return ok;
}

// ---- length and slicing

size_t len(std::string_view s) {
  size_t n = 0, i = 0;
  while (i < s.size()) {
    next(s, i);
    ++n;
  }
  return n;
}

std::string cut(std::string_view s, size_t n) { return copy_valid(s, 0, byte_at(s, n)); }

std::string slice(std::string_view s, long start, long end) {
  // Negative indexes need the full length first. For "hello" with -3 and -1 the bounds become 2
  // and 4, and the result is "ll".
  size_t n = len(s);
  size_t a = clamp_index(start, n), b = clamp_index(end, n);
  if (a >= b) return {};
  size_t ba = byte_at(s, a);
  // Counts on from ba instead of walking the start of the text a second time.
  size_t bb = ba + byte_at(s.substr(ba), b - a);
  return copy_valid(s, ba, bb);
}

std::string slice_from(std::string_view s, long start) {
  // A text has no more code points than bytes, so size + 1 is at or past the end and gets clamped
  // to it.
  return slice(s, start, static_cast<long>(s.size()) + 1);
}

// ---- case

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lower(std::string_view s) {
  // With ASCII alone, no table entry or sigma rule is needed and the length can't change.
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::u32string u = to_u32(s);
  std::string out;
  out.reserve(s.size());
  // One code point may become several, as İ becomes i plus U+0307, so the output is appended to
  // and not written by index.
  for (size_t i = 0; i < u.size(); ++i) lower_at(out, u, i);
  return out;
}

// Upper-casing here depends on no neighbours, so the text is mapped while it is decoded, without a
// u32string.
std::string upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) map_full(out, next(s, i), kFullUpper, utf8proc_toupper);
  return out;
}

std::string title(std::string_view s) {
  std::u32string u = to_u32(s);
  std::string out;
  out.reserve(s.size());
  bool prev_cased = false;
  for (size_t i = 0; i < u.size(); ++i) {
    // A cased letter directly before means the word goes on. An apostrophe or a digit is uncased
    // and restarts it, so "they're" gives "They'Re" and "x2y" gives "X2Y".
    if (prev_cased)
      lower_at(out, u, i);
    else
      map_full(out, u[i], kFullTitle, utf8proc_totitle);
    // Looks at the source character, not at the mapped output, which may be several code points.
    prev_cased = is_cased(u[i]);
  }
  return out;
}

std::string capitalize(std::string_view s) {
  std::u32string u = to_u32(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < u.size(); ++i) {
    // Title case differs from upper case for digraphs: ǆ becomes ǅ, not Ǆ.
    if (i == 0)
      map_full(out, u[i], kFullTitle, utf8proc_totitle);
    else
      lower_at(out, u, i);
  }
  return out;
}

// ---- whitespace and stripping

bool isspace(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  if (c >= 0x1C && c <= 0x20) return true;
  // The remaining ASCII characters leave here, before the switch.
  if (c < 0x80) return false;
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string strip(std::string_view s) {
  return strip_if(s, true, true, [](char32_t c) { return isspace(c); });
}
// Expects at on a code point boundary. It moves only past characters found to be white space, so
// the result is a boundary too.
size_t space_end(std::string_view s, size_t at) {
  while (at < s.size()) {
    size_t i = at;
    if (!isspace(next(s, i))) break;
    at = i;
  }
  return at;
}

std::string lstrip(std::string_view s) {
  return strip_if(s, true, false, [](char32_t c) { return isspace(c); });
}
std::string rstrip(std::string_view s) {
  return strip_if(s, false, true, [](char32_t c) { return isspace(c); });
}
// A set of ASCII characters is looked up in place; only another set is decoded first.
static std::string strip_chars(std::string_view s, std::string_view chars, bool left, bool right) {
  // The lambda holds a view of chars, which is enough because strip_if finishes before this
  // function returns.
  if (is_ascii(chars))
    return strip_if(s, left, right, [chars](char32_t c) {
      // The range test has to come before the cast: U+0141 narrowed to a char would become 0x41
      // and match 'A'.
      return c < 0x80 && chars.find(static_cast<char>(c)) != std::string_view::npos;
    });
  // A non-ASCII set must be compared by code point. Comparing bytes could match one byte of a
  // longer character.
  auto set = set_of(chars);
  return strip_if(s, left, right, [&](char32_t c) { return in_set(set, c); });
}

std::string strip(std::string_view s, std::string_view chars) { return strip_chars(s, chars, true, true); }
std::string lstrip(std::string_view s, std::string_view chars) { return strip_chars(s, chars, true, false); }
std::string rstrip(std::string_view s, std::string_view chars) { return strip_chars(s, chars, false, true); }

// split drops empty parts, so white space at the ends disappears and inner runs become one space.
std::string normalize_spaces(std::string_view s) { return join(split(s), " "); }

// ---- split / join / replace

std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> out;
  // Bytes equal code points here, so parts are cut from s directly; otherwise the same loop runs
  // over decoded text.
  if (is_ascii(s)) {
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && isspace(static_cast<char32_t>(s[i]))) ++i;
      size_t a = i;
      while (i < s.size() && !isspace(static_cast<char32_t>(s[i]))) ++i;
      // Trailing white space leaves i equal to a at the end of the text, and no empty part is
      // added.
      if (i > a) out.emplace_back(s.substr(a, i - a));
    }
    return out;
  }
  std::u32string u = to_u32(s);
  size_t i = 0;
  while (i < u.size()) {
    while (i < u.size() && isspace(u[i])) ++i;
    size_t a = i;
    while (i < u.size() && !isspace(u[i])) ++i;
    if (i > a) out.push_back(to_utf8(std::u32string_view(u).substr(a, i - a)));
  }
  return out;
}

std::vector<std::string> split(std::string_view s, std::string_view sep, long maxsplit) {
  // An empty separator would match at the same place for ever without moving a.
  if (sep.empty()) throw std::invalid_argument("empty separator");
  std::vector<std::string> out;
  size_t a = 0;
  long n = 0;
  while (maxsplit < 0 || n < maxsplit) {
    // Searching bytes finds whole characters when both texts are valid UTF-8, since no character's
    // encoding occurs inside another's.
    size_t at = s.find(sep, a);
    if (at == std::string_view::npos) break;
    out.push_back(copy_valid(s, a, at));
    a = at + sep.size();
    ++n;
  }
  // The rest is added even when empty, so the result has at least one part: "" gives one empty
  // part, and "a,b,c" with maxsplit 1 gives "a" and "b,c".
  out.push_back(copy_valid(s, a, s.size()));
  return out;
}

std::vector<std::string> rsplit(std::string_view s, std::string_view sep, long maxsplit) {
  if (sep.empty()) throw std::invalid_argument("empty separator");
  std::vector<std::string> out;
  size_t b = s.size();
  long n = 0;
  while (maxsplit < 0 || n < maxsplit) {
    // Keeps b - sep.size() from wrapping below zero.
    if (b < sep.size()) break;
    // rfind limits where a match starts, so subtracting the separator's length keeps the whole
    // match before b. Matching from the right matters for overlaps: "aaa" by "aa" gives "a" and
    // "", whereas split gives "" and "a".
    size_t at = s.rfind(sep, b - sep.size());
    if (at == std::string_view::npos) break;
    out.push_back(copy_valid(s, at + sep.size(), b));
    b = at;
    ++n;
  }
  out.push_back(copy_valid(s, 0, b));
  // Parts were gathered from last to first.
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<std::string> splitlines(std::string_view s) {
  auto is_break = [](char32_t c) {
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E) ||
           c == 0x85 || c == 0x2028 || c == 0x2029;
  };
  std::vector<std::string> out;
  std::u32string u = to_u32(s);
  size_t a = 0, i = 0;
  while (i < u.size()) {
    if (!is_break(u[i])) {
      ++i;
      continue;
    }
    out.push_back(to_utf8(std::u32string_view(u).substr(a, i - a)));
    // A \r\n pair is one boundary; taking it as two would add an empty line.
    i += (u[i] == '\r' && i + 1 < u.size() && u[i + 1] == '\n') ? 2 : 1;
    a = i;
  }
  // Text after the last break counts only when there is some, so "c\n\n" yields "c" and "" but no
  // third line.
  if (a < u.size()) out.push_back(to_utf8(std::u32string_view(u).substr(a)));
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

std::string replace(std::string_view s, std::string_view old, std::string_view repl, long count) {
  std::string out;
  long n = 0;
  if (old.empty()) {
    // Python inserts the replacement before every code point and at the end.
    size_t i = 0;
    // Runs once more at i == s.size() for the insertion at the end: "ab" with "-" gives "-a-b-".
    // The break below has to follow that insertion and precede next, which needs a byte to read.
    while (i <= s.size()) {
      if (count < 0 || n < count) {
        out += repl;
        ++n;
      }
      if (i == s.size()) break;
      size_t at = i;
      next(s, i);
      out.append(s.substr(at, i - at));
    }
    return copy_valid(out, 0, out.size());
  }
  size_t a = 0;
  // The search runs over s, not out, so inserted text is never matched again.
  while (count < 0 || n < count) {
    size_t at = s.find(old, a);
    if (at == std::string_view::npos) break;
    out.append(s.substr(a, at - a));
    out += repl;
    a = at + old.size();
    ++n;
  }
  out.append(s.substr(a));
  // Bytes were copied unchecked from both s and repl, so ill-formed ones are replaced at the end.
  return valid_utf8(out) ? out : copy_valid(out, 0, out.size());
}

// ---- search

bool startswith(std::string_view s, std::string_view prefix) {
  // substr shortens to what is there, so a prefix longer than s compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}
bool startswith(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return startswith(s, p); });
}
bool startswith(std::string_view s, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& p) { return startswith(s, p); });
}
bool endswith(std::string_view s, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap for a suffix longer than s.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool endswith(std::string_view s, std::initializer_list<std::string_view> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [&](std::string_view p) { return endswith(s, p); });
}
bool endswith(std::string_view s, const std::vector<std::string>& suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [&](const std::string& p) { return endswith(s, p); });
}
bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

long find(std::string_view s, std::string_view part, long start) {
  size_t n = len(s);
  if (start < 0) start = std::max(0L, start + static_cast<long>(n));
  // A start past the end fails even for an empty part: in "abc" it is found at 3 but not at 4.
  if (static_cast<size_t>(start) > n) return -1;
  size_t from = byte_at(s, static_cast<size_t>(start));
  size_t at = s.find(part, from);
  if (at == std::string_view::npos) return -1;
  // Converts the byte offset back to code points. For "c" in "abcabc" from -3, start becomes 3,
  // the match is at byte 5, and 3 + len("ab") gives 5.
  return static_cast<long>(start + len(s.substr(from, at - from)));
}

long rfind(std::string_view s, std::string_view part) {
  size_t at = s.rfind(part);
  if (at == std::string_view::npos) return -1;
  return static_cast<long>(len(s.substr(0, at)));
}

size_t count(std::string_view s, std::string_view part) {
  // An empty part matches around each code point, giving len + 1. It must be handled here, as the
  // loop below would never advance.
  if (part.empty()) return len(s) + 1;
  size_t n = 0, a = 0;
  while ((a = s.find(part, a)) != std::string_view::npos) {
    ++n;
    // Jumps past the match, so overlaps are not counted.
    a += part.size();
  }
  return n;
}

// ---- character classes

bool isalpha(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}
bool isdecimal(char32_t c) { return category(c) == UTF8PROC_CATEGORY_ND; }
bool isdigit(char32_t c) { return isdecimal(c) || in_ranges(kDigitNotDecimal, c); }
int digit_value(char32_t c) {
  if (isdecimal(c)) {
    // Every script's decimal digits are runs of 0 to 9 in code-point order (some runs follow
    // each other, as the mathematical digits do).
    int back = 0;
    while (c - back > 0 && isdecimal(c - back - 1)) ++back;
    // Adjacent runs make back exceed 9. U+1D7D8 has ten decimal digits directly before it, so 10 %
    // 10 gives 0.
    return back % 10;
  }
  // The other digits: (first, last, value of first).
  static constexpr struct { char32_t first, last; int value; } RUNS[] = {
      {0xB2, 0xB3, 2},       {0xB9, 0xB9, 1},       {0x1369, 0x1371, 1},   {0x19DA, 0x19DA, 1},
      {0x2070, 0x2070, 0},   {0x2074, 0x2079, 4},   {0x2080, 0x2089, 0},   {0x2460, 0x2468, 1},
      {0x2474, 0x247C, 1},   {0x2488, 0x2490, 1},   {0x24EA, 0x24EA, 0},   {0x24F5, 0x24FD, 1},
      {0x24FF, 0x24FF, 0},   {0x2776, 0x277E, 1},   {0x2780, 0x2788, 1},   {0x278A, 0x2792, 1},
      {0x10A40, 0x10A43, 1}, {0x10E60, 0x10E68, 1}, {0x11052, 0x1105A, 1}, {0x1F100, 0x1F100, 0},
      {0x1F101, 0x1F10A, 0},
  };
  // The value grows along a run: U+2079 is five past U+2074, whose value is 4, and gives 9.
  for (const auto& r : RUNS)
    if (c >= r.first && c <= r.last) return r.value + static_cast<int>(c - r.first);
  return -1;
}
bool isnumeric(char32_t c) {
  auto cat = category(c);
  // The table adds numeric characters outside the N categories, such as 一, which is a letter by
  // category.
  return cat == UTF8PROC_CATEGORY_ND || cat == UTF8PROC_CATEGORY_NL ||
         cat == UTF8PROC_CATEGORY_NO || in_ranges(kNumericNotN, c);
}
bool isalnum(char32_t c) { return isalpha(c) || isnumeric(c); }
bool isupper(char32_t c) {
  return category(c) == UTF8PROC_CATEGORY_LU || in_ranges(kOtherUpper, c);
}
bool islower(char32_t c) {
  return category(c) == UTF8PROC_CATEGORY_LL || in_ranges(kOtherLower, c);
}
bool isprintable(char32_t c) {
  // The plain space is in category Zs, which is refused below, so it has to be accepted first.
  if (c == ' ') return true;
  switch (category(c)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return false;
    default:
      return true;
  }
}

bool isspace(std::string_view s) { return all_of(s, [](char32_t c) { return isspace(c); }); }
bool isalpha(std::string_view s) { return all_of(s, [](char32_t c) { return isalpha(c); }); }
bool isdigit(std::string_view s) { return all_of(s, [](char32_t c) { return isdigit(c); }); }
bool isdecimal(std::string_view s) { return all_of(s, [](char32_t c) { return isdecimal(c); }); }
bool isnumeric(std::string_view s) { return all_of(s, [](char32_t c) { return isnumeric(c); }); }
bool isalnum(std::string_view s) { return all_of(s, [](char32_t c) { return isalnum(c); }); }
bool isprintable(std::string_view s) {
  size_t i = 0;
  while (i < s.size())
    if (!isprintable(next(s, i))) return false;
  return true;  // Python: the empty text is printable
}

bool isupper(std::string_view s) {
  bool cased = false;
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = next(s, i);
    // Uncased characters pass without effect, so "HELLO 1" is upper case, while "1" alone fails
    // for lack of a cased letter.
    if (islower(c) || is_title_cat(c)) return false;
    if (isupper(c)) cased = true;
  }
  return cased;
}

bool islower(std::string_view s) {
  bool cased = false;
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = next(s, i);
    if (isupper(c) || is_title_cat(c)) return false;
    if (islower(c)) cased = true;
  }
  return cased;
}

// ---- quoting

std::string repr(std::string_view s) {
  std::u32string u = to_u32(s);
  bool has_single = u.find(U'\'') != std::u32string::npos;
  bool has_double = u.find(U'"') != std::u32string::npos;
  char quote = has_single && !has_double ? '"' : '\'';
  static constexpr char hex[] = "0123456789abcdef";
  // Writes a fixed number of digits from the highest down, with leading zeros: 0x01 with two
  // digits gives 01.
  auto hexn = [&](std::string& out, char32_t c, int digits) {
    for (int k = digits - 1; k >= 0; --k) out += hex[(c >> (4 * k)) & 0xF];
  };
  std::string out(1, quote);
  for (char32_t c : u) {
    // Only the chosen quote is escaped; the other kind falls through and is written as it is.
    if (c == static_cast<char32_t>(quote) || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < ' ' || c == 0x7F) {
      out += "\\x";
      hexn(out, c, 2);
    } else if (c < 0x7F) {
      out += static_cast<char>(c);
    } else if (isprintable(c)) {
      // Tested before the numeric ranges, so é stays readable while U+00A0, which is not
      // printable, becomes \xa0.
      append(out, c);
    } else if (c <= 0xFF) {
      out += "\\x";
      hexn(out, c, 2);
    } else if (c <= 0xFFFF) {
      out += "\\u";
      hexn(out, c, 4);
    } else {
      out += "\\U";
      hexn(out, c, 8);
    }
  }
  out += quote;
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  // Folding maps one byte to one byte, so texts of different sizes can't be equal.
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

}  // namespace text
