#include "base/regex_literals.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace re::detail {
namespace {

using Set = std::vector<std::string>;
using First = std::bitset<128>;

// More alternatives than this cost more to look for than the engine's own start-up.
constexpr size_t kMaxAlternatives = 32;

// What is known of a piece of a pattern.
struct Info {
  bool zero = false;                 // it consumes nothing (an assertion, a look-around)
  std::optional<std::string> exact;  // it always matches exactly this text
  // The ASCII characters a match of it can begin with (letters in both cases); no value when it
  // can begin with anything, or with a character beyond ASCII.
  std::optional<First> first;
  bool empty = false;  // it can match the empty text
  std::optional<Set> need;           // every match of it contains one of these
};

// A construct this reading does not follow: nothing is known of the whole pattern.
struct Bail {};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<Set> needs_of(const Info& i) {
  if (i.exact && !i.exact->empty()) return Set{*i.exact};
  return i.need;
}

// The better of two sets: the longer shortest word, then fewer words.
bool better(const Set& a, const Set& b) {
  auto shortest = [](const Set& s) {
    size_t n = SIZE_MAX;
    for (const auto& w : s) n = std::min(n, w.size());
    return n;
  };
  size_t sa = shortest(a), sb = shortest(b);
  return sa != sb ? sa > sb : a.size() < b.size();
}

class Reader {
 public:
  explicit Reader(std::string_view p) : p_(p) {}

  Info whole() {
    Info i = alternation();
    if (i_ != p_.size()) throw Bail{};
    return i;
  }

 private:
  struct Quant {
    size_t min = 1;
    bool quantified = false;
  };

  char peek(size_t k = 0) const { return i_ + k < p_.size() ? p_[i_ + k] : '\0'; }
  bool at_end() const { return i_ >= p_.size(); }
  void expect(char c) {
    if (peek() != c) throw Bail{};
    ++i_;
  }
  void skip_past(char c) {
    size_t at = p_.find(c, i_);
    if (at == std::string_view::npos) throw Bail{};
    i_ = at + 1;
  }
  static Info any() { return Info{}; }
  // A back-reference: anything, the empty text too.
  static Info any_or_empty() {
    Info i;
    i.empty = true;
    return i;
  }
  static Info zero() {
    Info i;
    i.zero = true;
    i.exact = "";
    i.first = First{};
    i.empty = true;
    return i;
  }
  static Info lit(char c) {
    Info i;
    i.exact = std::string(1, lower(c));
    i.first = First{};
    i.first->set(static_cast<unsigned char>(c));
    // Either case: an inline (?i) may make any part of a pattern caseless.
    i.first->set(static_cast<unsigned char>(lower(c)));
    if (c >= 'a' && c <= 'z') i.first->set(static_cast<unsigned char>(c - 'a' + 'A'));
    return i;
  }
  // A class escape: what it matches among the ASCII characters (the same with or without
  // Unicode properties); its other characters are not ASCII, so never ruled out.
  static Info ascii_class(char c) {
    First in;
    for (int b = 0; b < 128; ++b) {
      bool word = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
      bool digit = b >= '0' && b <= '9';
      bool hspace = b == ' ' || b == '\t';
      bool vspace = b >= '\n' && b <= '\r';
      bool hit = false;
      switch (lower(c)) {
        case 'w': hit = word; break;
        case 'd': hit = digit; break;
        case 's': hit = hspace || vspace; break;
        case 'h': hit = hspace; break;
        case 'v': hit = vspace; break;
      }
      in.set(static_cast<size_t>(b), c >= 'a' ? hit : !hit);  // a capital letter is the complement
    }
    Info i;
    i.first = in;
    return i;
  }
  // What a run of items can begin with, and whether it can be empty.
  static void follow(std::optional<First>& first, bool& empty, const Info& item, bool item_empty) {
    if (!empty) return;
    if (first && item.first)
      *first |= *item.first;
    else
      first.reset();
    empty = item_empty;
  }

  Info alternation() {
    std::vector<Info> branches{sequence()};
    while (peek() == '|') {
      ++i_;
      branches.push_back(sequence());
    }
    if (branches.size() == 1) return branches[0];
    std::optional<First> first = First{};
    bool empty = false;
    for (const Info& b : branches) {
      if (first && b.first)
        *first |= *b.first;
      else
        first.reset();
      empty = empty || b.empty;
    }
    auto starts = [&](Info i) {
      i.first = first;
      i.empty = empty;
      return i;
    };
    Set all;
    for (const Info& b : branches) {
      std::optional<Set> n = needs_of(b);
      if (!n) return starts(any());  // a branch without a word: a match may hold none
      all.insert(all.end(), n->begin(), n->end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    // A word that holds another one adds nothing: every text with it has the shorter one too.
    // Dropping them keeps many-word alternations ("kaun|kaunsa|kaunse|...") under the limit.
    Set kept;
    for (const std::string& w : all)
      if (std::none_of(all.begin(), all.end(),
                       [&](const std::string& o) { return o.size() < w.size() && w.find(o) != std::string::npos; }))
        kept.push_back(w);
    if (kept.size() > kMaxAlternatives) return starts(any());
    Info out;
    out.need = std::move(kept);
    return starts(out);
  }

  Info sequence() {
    std::string run, whole;
    bool all_exact = true, all_zero = true;
    std::vector<Set> found;
    std::optional<First> first = First{};
    bool empty = true;
    auto close_run = [&] {
      if (!run.empty()) found.push_back(Set{run});
      run.clear();
    };
    while (!at_end() && peek() != '|' && peek() != ')') {
      Info item = atom();
      Quant q = quantifier();
      follow(first, empty, item, item.empty || q.min == 0);
      if (item.zero) continue;  // the words on either side stay side by side
      all_zero = false;
      if (!q.quantified && item.exact) {
        run += *item.exact;
        whole += *item.exact;
        continue;
      }
      all_exact = false;
      close_run();
      if (q.min >= 1)
        if (std::optional<Set> n = needs_of(item)) found.push_back(std::move(*n));
    }
    close_run();
    if (all_zero) return zero();
    Info out;
    if (all_exact) out.exact = whole;
    for (const Set& s : found)
      if (!out.need || better(s, *out.need)) out.need = s;
    out.first = first;
    out.empty = empty;
    return out;
  }

  Info atom() {
    char c = peek();
    if (c == '(') return group();
    if (c == '[') {
      skip_class();
      return any();
    }
    if (c == '\\') return escape();
    if (c == '*' || c == '+' || c == '?') throw Bail{};
    ++i_;
    if (c == '.') return any();
    if (c == '^' || c == '$') return zero();
    if (static_cast<unsigned char>(c) >= 0x80) {
      while (!at_end() && (static_cast<unsigned char>(peek()) & 0xC0) == 0x80) ++i_;
      return any();  // caseless matching may fold it to or from an ASCII letter
    }
    return lit(c);
  }

  Info group() {
    ++i_;  // "("
    if (peek() == '*') throw Bail{};  // (*VERB)
    if (peek() != '?') return close(alternation());
    ++i_;
    char k = peek();
    if (k == ':' || k == '>' || k == '|') {
      ++i_;
      return close(alternation());
    }
    if (k == '=' || k == '!' || (k == '<' && (peek(1) == '=' || peek(1) == '!'))) {
      i_ += k == '<' ? 2 : 1;
      (void)alternation();  // what a look-around needs is outside the match: not counted
      expect(')');
      return zero();
    }
    if (k == 'P' && peek(1) == '<') {
      i_ += 2;
      skip_past('>');
      return close(alternation());
    }
    if (k == '<' || k == '\'') {
      ++i_;
      skip_past(k == '<' ? '>' : '\'');
      return close(alternation());
    }
    if (k == 'P' && peek(1) == '=') {
      skip_past(')');
      return any_or_empty();  // a back-reference
    }
    if (k == '#') {
      skip_past(')');
      return zero();
    }
    // Option letters: (?i) or (?i:...). Verbose mode changes what the text means; anything
    // else here ((?R), (?1), (?&name), callouts) is a call or a construct not followed.
    size_t j = i_;
    while (j < p_.size() && std::string_view("imnsxUJ-^").find(p_[j]) != std::string_view::npos) ++j;
    if (j == p_.size()) throw Bail{};
    std::string_view letters = p_.substr(i_, j - i_);
    if (letters.find('x') != std::string_view::npos) throw Bail{};
    i_ = j + 1;
    if (p_[j] == ')') return zero();
    if (p_[j] == ':') return close(alternation());
    throw Bail{};
  }

  Info close(Info i) {
    expect(')');
    return i;
  }

  void skip_class() {
    ++i_;  // "["
    if (peek() == '^') ++i_;
    if (peek() == ']') ++i_;  // a "]" first is a member
    while (!at_end()) {
      char c = peek();
      if (c == '\\') {
        if (peek(1) == 'Q') throw Bail{};
        i_ += 2;
      } else if (c == '[' && peek(1) == ':') {
        size_t end = p_.find(":]", i_ + 2);
        if (end == std::string_view::npos) throw Bail{};
        i_ = end + 2;
      } else if (c == ']') {
        ++i_;
        return;
      } else {
        ++i_;
      }
    }
    throw Bail{};
  }

  void skip_braced_or(size_t chars) {
    if (peek() == '{') {
      skip_past('}');
    } else {
      i_ = std::min(p_.size(), i_ + chars);
    }
  }

  Info escape() {
    ++i_;  // "\"
    if (at_end()) throw Bail{};
    char c = peek();
    if (is_digit(c)) {
      while (is_digit(peek())) ++i_;
      return any_or_empty();  // a back-reference or an octal code
    }
    ++i_;
    if (!is_alpha(c)) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        while (!at_end() && (static_cast<unsigned char>(peek()) & 0xC0) == 0x80) ++i_;
        return any();
      }
      return lit(c);  // escaped punctuation stands for itself
    }
    switch (c) {
      case 'b': case 'B': case 'A': case 'z': case 'Z': case 'G':
        return zero();
      case 'd': case 'D': case 'w': case 'W': case 's': case 'S': case 'h': case 'H': case 'v': case 'V':
        return ascii_class(c);
      case 'R': case 'X': case 'C': case 'n': case 't': case 'r': case 'f': case 'e': case 'a':
        return any();
      case 'N':
        if (peek() == '{') skip_past('}');
        return any();
      case 'p': case 'P': case 'o':
        skip_braced_or(1);
        return any();
      case 'x': {
        if (peek() == '{') {
          skip_past('}');
        } else {
          for (int k = 0; k < 2 && std::isxdigit(static_cast<unsigned char>(peek())); ++k) ++i_;
        }
        return any();
      }
      case 'c':
        ++i_;
        return any();
      case 'k':
        if (peek() == '<') skip_past('>');
        else if (peek() == '\'') { ++i_; skip_past('\''); }
        else if (peek() == '{') skip_past('}');
        else throw Bail{};
        return any_or_empty();
      case 'g':
        if (peek() == '{') skip_past('}');
        else if (peek() == '<') skip_past('>');
        else if (peek() == '\'') { ++i_; skip_past('\''); }
        else {
          if (peek() == '-' || peek() == '+') ++i_;
          while (is_digit(peek())) ++i_;
        }
        return any_or_empty();
      default:
        throw Bail{};  // \Q...\E, \K and the rest
    }
  }

  Quant quantifier() {
    Quant q;
    char c = peek();
    if (c == '*' || c == '?') {
      ++i_;
      q = {0, true};
    } else if (c == '+') {
      ++i_;
      q = {1, true};
    } else if (c == '{') {
      size_t j = i_ + 1, min = 0;
      bool digits = false;
      while (j < p_.size() && is_digit(p_[j])) {
        min = min * 10 + static_cast<size_t>(p_[j] - '0');
        digits = true;
        ++j;
      }
      if (!digits) return q;  // not a count: a literal "{" comes next
      if (j < p_.size() && p_[j] == ',') {
        ++j;
        while (j < p_.size() && is_digit(p_[j])) ++j;
      }
      if (j >= p_.size() || p_[j] != '}') return q;
      i_ = j + 1;
      q = {min, true};
    } else {
      return q;
    }
    if (peek() == '?' || peek() == '+') ++i_;  // lazy or possessive
    return q;
  }

  std::string_view p_;
  size_t i_ = 0;
};

}  // namespace

std::optional<std::bitset<128>> first_bytes(std::string_view pattern, bool verbose) {
  if (verbose) return std::nullopt;
  try {
    Info i = Reader(pattern).whole();
    if (i.empty) return std::nullopt;
    return i.first;
  } catch (const Bail&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::string>> needed_literals(std::string_view pattern, bool verbose) {
  if (verbose) return std::nullopt;
  try {
    Info i = Reader(pattern).whole();
    return needs_of(i);
  } catch (const Bail&) {
    return std::nullopt;
  }
}

namespace {

unsigned pair_bit(char a, char b) {
  return (static_cast<unsigned char>(a) * 31u + static_cast<unsigned char>(b)) & 1023u;
}

// One text, lowered, with the pairs of neighbouring letters in it. A turn's patterns look at the
// same few texts one after the other (the text, its lower-case form), so a thread keeps the last
// few.
//
// Only ASCII letters are lowered. The needed words are ASCII, and the only other characters that
// match an ASCII letter without case are the KELVIN SIGN (a k) and the LONG S (an s): those two
// are written as their letter, every other byte is kept, so a word is in `low` whenever a match
// could hold it.
struct Seen {
  std::string text;  // as given
  std::string low;
  uint64_t pairs[16] = {};  // a bit per hashed pair
  uint64_t singles[2] = {};  // a bit per ASCII character

  void take(std::string_view s) {
    text.assign(s.data(), s.size());
    low.resize(s.size());
    // Gathered in locals: written through the members, every letter stored to `low` would make
    // the compiler read the bits back.
    uint64_t got[16] = {}, one[2] = {};
    char* out = low.data();
    size_t n = 0;
    char prev = 0;
    for (size_t k = 0; k < s.size(); ++k) {
      char l = s[k];
      if (static_cast<unsigned char>(l) >= 0x80) {
        if (l == '\xE2' && k + 2 < s.size() && s[k + 1] == '\x84' && s[k + 2] == '\xAA') {
          l = 'k';
          k += 2;
        } else if (l == '\xC5' && k + 1 < s.size() && s[k + 1] == '\xBF') {
          l = 's';
          k += 1;
        }
      } else {
        l = lower(l);
      }
      out[n] = l;
      if (static_cast<unsigned char>(l) < 0x80) one[l >> 6] |= uint64_t{1} << (l & 63);
      if (n > 0) {
        unsigned bit = pair_bit(prev, l);
        got[bit >> 6] |= uint64_t{1} << (bit & 63);
      }
      prev = l;
      ++n;
    }
    low.resize(n);
    std::copy(std::begin(got), std::end(got), std::begin(pairs));
    singles[0] = one[0];
    singles[1] = one[1];
  }
  bool has_pair(unsigned bit) const { return (pairs[bit >> 6] >> (bit & 63)) & 1; }
};

// Equal bytes, eight at a time: most texts are a few dozen bytes, where a call to memcmp and its
// branches on the length cost more than the comparison.
bool same_bytes(const char* a, const char* b, size_t n) {
  if (n < 8) {
    unsigned diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
  }
  uint64_t diff = 0, x, y;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    diff |= x ^ y;
  }
  std::memcpy(&x, a + n - 8, 8);  // the tail, overlapping what was compared
  std::memcpy(&y, b + n - 8, 8);
  return (diff | (x ^ y)) == 0;
}

struct Kept {
  static constexpr unsigned kCount = 4;
  Seen all[kCount];
  unsigned last = 0;
};

bool same(const Seen& e, std::string_view subject) {
  return e.text.size() == subject.size() && same_bytes(e.text.data(), subject.data(), subject.size());
}

// Another text than the last one: one of the others kept, or a new one in the oldest's place.
// Out of line, so that the common case sets up no frame for the lowering.
[[gnu::noinline]] const Seen& seen_again(Kept& k, std::string_view subject) {
  for (unsigned n = 1; n < Kept::kCount; ++n) {
    unsigned at = (k.last + n) % Kept::kCount;
    if (same(k.all[at], subject)) {
      k.last = at;
      return k.all[at];
    }
  }
  k.last = (k.last + 1) % Kept::kCount;
  k.all[k.last].take(subject);
  return k.all[k.last];
}

[[gnu::always_inline]] inline const Seen& seen(std::string_view subject) {
  thread_local Kept kept;
  // Mostly the text of the call before.
  const Seen& last = kept.all[kept.last];
  return same(last, subject) ? last : seen_again(kept, subject);
}

}  // namespace

Needs::Needs(std::vector<std::string> all) {
  for (std::string& x : all) {
    if (x.empty()) {
      empty_word = true;
    } else if (x.size() == 1) {
      singles[static_cast<unsigned char>(x[0]) >> 6 & 1] |= uint64_t{1} << (x[0] & 63);
    } else {
      Word w{std::move(x), {}};
      for (size_t k = 1; k < w.text.size(); ++k)
        w.pairs.push_back(static_cast<uint16_t>(pair_bit(w.text[k - 1], w.text[k])));
      words.push_back(std::move(w));
    }
  }
  many = words.size() > kFirsts;
  count = static_cast<unsigned char>(std::min(words.size(), kFirsts));
  for (size_t i = 0; i < count; ++i) firsts[i] = words[i].pairs[0];
}

bool may_match(const Needs& needs, std::string_view subject) {
  if (needs.empty_word || needs.many) return true;
  const Seen& s = seen(subject);
  // A one-letter word is there exactly when its letter is.
  if ((s.singles[0] & needs.singles[0]) | (s.singles[1] & needs.singles[1])) return true;
  // Each word's first pair is looked up in the text's: a scan of the sixteen words of both sets
  // costs more than these few tests. All of them are tested before any branch on the answers:
  // a branch per word mispredicts.
  uint32_t hits = 0;
  for (size_t i = 0; i < needs.count; ++i) hits |= static_cast<uint32_t>(s.has_pair(needs.firsts[i])) << i;
  for (; hits != 0; hits &= hits - 1) {
    const Needs::Word& w = needs.words[static_cast<size_t>(__builtin_ctz(hits))];
    bool held = std::all_of(w.pairs.begin() + 1, w.pairs.end(), [&](uint16_t p) { return s.has_pair(p); });
    if (held && s.low.find(w.text) != std::string::npos) return true;
  }
  return false;
}

bool may_hold(std::string_view subject, std::initializer_list<std::string_view> words) {
  const Seen& s = seen(subject);
  for (std::string_view w : words) {
    // A word whose first letter pair the text lacks is not looked for.
    if (w.size() >= 2 && !s.has_pair(pair_bit(w[0], w[1]))) continue;
    if (s.low.find(w) != std::string::npos) return true;
  }
  return false;
}

bool may_match(const std::vector<std::string>& needs, std::string_view subject) {
  return may_match(Needs(needs), subject);
}

}  // namespace re::detail
