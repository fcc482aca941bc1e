// Regular expressions in Python's `re` syntax and semantics, over PCRE2 (UTF and Unicode
// properties always on, so \w \d \s \b are Unicode-aware as in Python 3).
//
// Translated from Python syntax: \Z (absolute end; PCRE2's \z), \uXXXX and \UXXXXXXXX escapes,
// \v (a vertical tab, not a class), x{,n} (same as x{0,n}). (?P<name>...) and (?P=name) are
// native to PCRE2.
//
// All offsets (pos, start(), end()) are BYTE offsets into the UTF-8 subject, so callers can
// substr() the same std::string. A Pattern is immutable after construction and safe to use from
// many threads at once; compile each pattern once:
//     static const re::Pattern P(R"(\bcall (?P<who>\w+))", re::I);
//     if (auto m = P.search(low)) use(m->group("who"));
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace re {

using Flags = unsigned;
inline constexpr Flags NOFLAG = 0;
inline constexpr Flags I = 1;  // IGNORECASE
inline constexpr Flags M = 2;  // MULTILINE: ^ and $ at every line
inline constexpr Flags S = 4;  // DOTALL: . matches \n too
inline constexpr Flags X = 8;  // VERBOSE: whitespace and # comments ignored outside classes
inline constexpr Flags IGNORECASE = I;
inline constexpr Flags MULTILINE = M;
inline constexpr Flags DOTALL = S;
inline constexpr Flags VERBOSE = X;

namespace detail {
struct Code;
struct Subject;
}  // namespace detail

class Match {
 public:
  Match() = default;  // an empty Match: operator bool is false
  explicit operator bool() const { return code_ != nullptr; }

  // Text of group i (0 = the whole match); "" when the group did not take part.
  // Throws std::out_of_range for a group the pattern does not have.
  std::string group(int i = 0) const;
  std::string group(std::string_view name) const;
  std::string operator[](int i) const { return group(i); }
  std::string operator[](std::string_view name) const { return group(name); }
  // Whether the group took part in the match.
  bool has(int i) const;
  bool has(std::string_view name) const;
  // BYTE offsets of group i in the subject; -1 when the group did not take part.
  long start(int i = 0) const;
  long end(int i = 0) const;
  long start(std::string_view name) const;
  long end(std::string_view name) const;
  std::pair<long, long> span(int i = 0) const { return {start(i), end(i)}; }
  // Groups 1..n; nullopt where a group did not take part.
  std::vector<std::optional<std::string>> groups() const;
  std::map<std::string, std::optional<std::string>> groupdict() const;
  // Number of the last group that closed (Python's lastindex); nullopt when none took part.
  std::optional<int> lastindex() const;
  // Name of that group when it has one.
  std::optional<std::string> lastgroup() const;
  // Number of groups including group 0 (groups().size() + 1).
  size_t size() const { return offsets_ / 2; }
  // The subject the match was made on.
  const std::string& string() const;
  // Python's Match.expand: a replacement template (\1, \g<1>, \g<name>, \n ...) filled in.
  std::string expand(std::string_view tmpl) const;

 private:
  friend class Pattern;
  int index_of(std::string_view name) const;
  void check(int i) const;
  std::shared_ptr<const detail::Code> code_;
  std::shared_ptr<const std::string> subject_;
  // Start and end of each group, -1 when unset: kept in place for the few groups most patterns
  // have, so that a match costs no allocation of its own for them.
  static constexpr size_t kInPlace = 16;
  long in_place_[kInPlace] = {};
  std::vector<long> spilled_;
  size_t offsets_ = 0;
  const long* ov() const { return offsets_ <= kInPlace ? in_place_ : spilled_.data(); }
  long* ov() { return offsets_ <= kInPlace ? in_place_ : spilled_.data(); }
};

class Pattern {
 public:
  // Compiles the pattern once; throws std::invalid_argument naming the pattern when it is bad.
  explicit Pattern(std::string_view pattern, Flags flags = NOFLAG);

  const std::string& pattern() const;
  Flags flags() const;
  // Number of capturing groups.
  int groups() const;
  // Group names and their numbers.
  const std::map<std::string, int>& groupindex() const;

  // First match at or after byte offset pos.
  std::optional<Match> search(std::string_view s, size_t pos = 0) const;
  // A match that starts exactly at pos (Python's Pattern.match).
  std::optional<Match> match(std::string_view s, size_t pos = 0) const;
  // A match spanning the whole of s.
  std::optional<Match> fullmatch(std::string_view s) const;
  // Every non-overlapping match, left to right (empty matches as Python 3.7+).
  std::vector<Match> finditer(std::string_view s) const;
  // Python's findall for patterns with no group (whole matches) or one group (that group, ""
  // when it did not take part). With several groups it gives group 1; use findall_groups.
  std::vector<std::string> findall(std::string_view s) const;
  // One row per match: groups 1..n ("" where a group did not take part), or {group 0} when
  // the pattern has no group.
  std::vector<std::vector<std::string>> findall_groups(std::string_view s) const;
  // Replaces the first count matches (0 = all) with a Python replacement template
  // (\1, \g<1>, \g<name>, \n, \\ ...). Throws std::invalid_argument on a bad template.
  std::string sub(std::string_view repl, std::string_view s, size_t count = 0) const;
  std::string sub(const std::function<std::string(const Match&)>& fn, std::string_view s,
                  size_t count = 0) const;
  // sub plus the number of replacements made.
  std::pair<std::string, size_t> subn(std::string_view repl, std::string_view s, size_t count = 0) const;
  std::pair<std::string, size_t> subn(const std::function<std::string(const Match&)>& fn,
                                      std::string_view s, size_t count = 0) const;
  // Python's re.split: captured groups go into the result too ("" where a group did not take
  // part, Python's None); maxsplit 0 means no limit.
  std::vector<std::string> split(std::string_view s, size_t maxsplit = 0) const;

 private:
  // Low-level: one match attempt from byte offset pos with extra PCRE2 options.
  std::optional<Match> exec(std::string_view s, const std::shared_ptr<const std::string>& owned,
                            size_t pos, unsigned options) const;
  // The same without the pretest on the words every match needs, for a caller that made it.
  std::optional<Match> run(std::string_view s, const std::shared_ptr<const std::string>& owned,
                           size_t pos, unsigned options) const;
  template <class F>
  void each(std::string_view s, size_t count, F&& f) const;
  std::shared_ptr<const detail::Code> code_;
};

// A compiled pattern from a thread-safe process-wide cache keyed by (pattern, flags); copies of
// a Pattern share the compiled code, so the result is cheap to keep.
Pattern compile(std::string_view pattern, Flags flags = NOFLAG);

// One-liners like Python's module functions (through the cache above).
std::optional<Match> search(std::string_view pattern, std::string_view s, Flags flags = NOFLAG);
std::optional<Match> match(std::string_view pattern, std::string_view s, Flags flags = NOFLAG);
std::optional<Match> fullmatch(std::string_view pattern, std::string_view s, Flags flags = NOFLAG);
std::vector<std::string> findall(std::string_view pattern, std::string_view s, Flags flags = NOFLAG);
std::vector<std::vector<std::string>> findall_groups(std::string_view pattern, std::string_view s,
                                                     Flags flags = NOFLAG);
std::vector<Match> finditer(std::string_view pattern, std::string_view s, Flags flags = NOFLAG);
std::string sub(std::string_view pattern, std::string_view repl, std::string_view s,
                size_t count = 0, Flags flags = NOFLAG);
std::string sub(std::string_view pattern, const std::function<std::string(const Match&)>& fn,
                std::string_view s, size_t count = 0, Flags flags = NOFLAG);
std::pair<std::string, size_t> subn(std::string_view pattern, std::string_view repl,
                                    std::string_view s, size_t count = 0, Flags flags = NOFLAG);
std::vector<std::string> split(std::string_view pattern, std::string_view s, size_t maxsplit = 0,
                               Flags flags = NOFLAG);

// False only when `text` holds none of the lower-case ASCII `words` in any letter case (the
// KELVIN SIGN and LONG S count as k and s, as caseless matching takes them): a pretest for
// patterns that need one of them. It shares the texts the patterns' own pretests keep.
bool may_hold(std::string_view text, std::initializer_list<std::string_view> words);

// Python's re.escape: backslash before each character that is special in a pattern.
std::string escape(std::string_view s);

}  // namespace re
