/*
 * Gives PCRE2 the interface and rules of Python's re module. build() translates a pattern,
 * compiles it and gathers what later calls need into a shared, constant Code; Pattern and Match
 * both hold on to it. A search first goes through cheap pretests on the text, then code_for()
 * picks the compiled form, run_match() runs it, and the offsets are copied out of per-thread match
 * data into a Match. each() drives the calls that go over several matches, except the template
 * form of subn(), which has its own loop. The free functions at the end go through compile() and
 * its cache.
 */
#include "base/regex.h"

// Must come before pcre2.h: it makes the plain pcre2_ names stand for the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "base/regex_literals.h"
#include "base/regex_translate.h"

namespace re {
namespace detail {

struct Code {
  // What every match attempt reads first, together at the front.
  // Words one of which every match holds: a text with none of them is not handed to PCRE2.
  std::optional<Needs> needs;
  // The ASCII characters a match begins with: a match attempt at a place holding another ASCII
  // character cannot succeed. Read by match() and fullmatch(), and by search() when every match
  // starts where the search does.
  std::optional<std::bitset<128>> first;
  // Set when PCRE2 itself found that the pattern can match only at the start, as with a leading
  // \A.
  bool starts_anchored = false;
  pcre2_code* code = nullptr;
  // Capturing groups, without group 0, the whole match; offset tables therefore have groups + 1
  // pairs.
  int groups = 0;
  bool jit = false;  // JIT code is there: matches skip pcre2_match's checks (JIT does its own)
  std::string pattern;
  Flags flags = NOFLAG;
  std::map<std::string, int> names;
  std::vector<std::string> name_of;  // by group number, "" when unnamed
  std::vector<int> parent;           // enclosing capturing group by number, 0 at top level
  // JIT code cannot take PCRE2_ANCHORED or PCRE2_ENDANCHORED at match time (PCRE2 falls back to
  // its interpreter, many times slower), so match() and fullmatch() get copies compiled with
  // them, made on first use.
  std::string translated;
  // Kept with the translated text so that the anchored copies are compiled under the same rules as
  // `code`.
  uint32_t options = 0;
  // The fields from here on are mutable because a Code is shared as const; each copy is written
  // once, under its once_flag, and read only after its made flag is seen true.
  mutable std::once_flag anchored_once, full_once;
  mutable std::atomic<bool> anchored_made{false}, full_made{false};
  mutable pcre2_code* anchored = nullptr;
  mutable pcre2_code* full = nullptr;
  mutable bool anchored_jit = false, full_jit = false;
  ~Code() {
    if (code) pcre2_code_free(code);
    if (anchored) pcre2_code_free(anchored);
    if (full) pcre2_code_free(full);
  }
};

}  // namespace detail

namespace {

using detail::Code;
using detail::Scan;
using detail::translate;

std::string pcre2_message(int code) {
  PCRE2_UCHAR buf[256];
  // A negative result means an unknown code or a message too long for the buffer.
  if (pcre2_get_error_message(code, buf, sizeof buf) < 0) return "unknown error";
  return reinterpret_cast<const char*>(buf);
}

// Turns a pattern into a finished Code, or throws std::invalid_argument with PCRE2's message.
// Everything but the anchored copies is filled in here, before other threads can see the object.
std::shared_ptr<const Code> build(std::string_view pattern, Flags flags) {
  auto code = std::make_shared<Code>();
  code->pattern = std::string(pattern);
  code->flags = flags;
  Scan scan = translate(pattern, (flags & X) != 0);

  // PCRE2_MATCH_INVALID_UTF lets texts with broken UTF-8 be searched instead of failing with an
  // error. PCRE2_ALT_CIRCUMFLEX makes ^ in multiline mode match after a newline that ends the text
  // too, as Python does.
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_CIRCUMFLEX;
  if (flags & I) options |= PCRE2_CASELESS;
  if (flags & M) options |= PCRE2_MULTILINE;
  if (flags & S) options |= PCRE2_DOTALL;
  if (flags & X) options |= PCRE2_EXTENDED;

  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  // Only \n ends a line, whatever default the library was built with; anchored_copy() must set the
  // same.
  pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
  int err = 0;
  PCRE2_SIZE off = 0;
  code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(scan.out.data()), scan.out.size(),
                             options, &err, &off, ctx);
  pcre2_compile_context_free(ctx);
  // The offset in the message counts bytes of the translated text, which can differ from the
  // pattern shown beside it.
  if (!code->code)
    throw std::invalid_argument("bad regular expression '" + code->pattern +
                                "': " + pcre2_message(err) + " at offset " + std::to_string(off));
  // The interpreter stays the fallback.
  code->jit = pcre2_jit_compile(code->code, PCRE2_JIT_COMPLETE) == 0;
  // Moved only after compiling; from here on scan.out is spent, so the literal scans below read
  // code->translated.
  code->translated = std::move(scan.out);
  code->options = options;
  code->needs = detail::needed_literals(code->translated, (flags & X) != 0);
  code->first = detail::first_bytes(code->translated, (flags & X) != 0);
  uint32_t all = 0;
  pcre2_pattern_info(code->code, PCRE2_INFO_ALLOPTIONS, &all);
  code->starts_anchored = (all & PCRE2_ANCHORED) != 0;

  uint32_t count = 0;
  pcre2_pattern_info(code->code, PCRE2_INFO_CAPTURECOUNT, &count);
  code->groups = static_cast<int>(count);
  code->name_of.assign(count + 1, "");
  uint32_t names = 0, entry = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code->code, PCRE2_INFO_NAMECOUNT, &names);
  pcre2_pattern_info(code->code, PCRE2_INFO_NAMEENTRYSIZE, &entry);
  pcre2_pattern_info(code->code, PCRE2_INFO_NAMETABLE, &table);
  for (uint32_t k = 0; k < names; ++k) {
    PCRE2_SPTR e = table + k * entry;
    // A name table entry is the group number in two bytes, high byte first, then the name ended by
    // a zero byte: 0, 3, "year" names group 3.
    int n = (e[0] << 8) | e[1];
    std::string name(reinterpret_cast<const char*>(e + 2));
    code->names[name] = n;
    if (n >= 0 && n <= code->groups) code->name_of[n] = name;
  }
  code->parent.assign(count + 1, 0);
  // The scan can miscount in exotic syntax; then lastindex just falls back to flat order.
  if (scan.parent.size() == count)
    for (uint32_t g = 1; g <= count; ++g) code->parent[g] = scan.parent[g - 1];
  return code;
}

// Per-thread match data, grown to the largest pattern this thread has used.
pcre2_match_data* match_data(uint32_t pairs) {
  struct Holder {
    pcre2_match_data* md = nullptr;
    uint32_t pairs = 0;
    ~Holder() {
      if (md) pcre2_match_data_free(md);
    }
  };
  thread_local Holder h;
  // Growing frees the old block, so a pointer from an earlier call on this thread may be dead
  // after this one. Callers fetch the data right before matching.
  if (h.pairs < pairs) {
    if (h.md) pcre2_match_data_free(h.md);
    h.md = pcre2_match_data_create(pairs, nullptr);
    h.pairs = pairs;
  }
  return h.md;
}

// A parsed replacement template: literal text and group references.
struct Piece {
  std::string literal;
  // -1 marks literal text; 0 is the whole match.
  int group = -1;
};

// Reads a template by Python's rules: \g<name>, \g<number>, \1 to \99, octal and letter escapes.
// Group numbers are checked against the pattern here, so fill() and subn() can use them unchecked.
std::vector<Piece> parse_template(std::string_view t, const Code& code) {
  std::vector<Piece> out;
  auto lit = [&](std::string_view s) {
    // Neighbouring literals are joined: "a\nb" becomes one piece, not three.
    if (out.empty() || out.back().group >= 0) out.push_back({});
    out.back().literal.append(s);
  };
  auto ref = [&](int g) {
    if (g < 0 || g > code.groups)
      throw std::invalid_argument("invalid group reference " + std::to_string(g));
    out.push_back({"", g});
  };
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\') {
      size_t j = t.find('\\', i);
      if (j == std::string_view::npos) j = t.size();
      lit(t.substr(i, j - i));
      // One before the next backslash, because the loop's ++i follows.
      i = j - 1;
      continue;
    }
    if (i + 1 >= t.size()) throw std::invalid_argument("bad escape (end of template)");
    char e = t[++i];
    if (e == 'g') {
      if (i + 1 >= t.size() || t[i + 1] != '<') throw std::invalid_argument("missing < after \\g");
      size_t close = t.find('>', i + 2);
      if (close == std::string_view::npos) throw std::invalid_argument("missing > after \\g<");
      std::string name(t.substr(i + 2, close - i - 2));
      if (name.empty()) throw std::invalid_argument("missing group name");
      if (std::all_of(name.begin(), name.end(), digit)) {
        // More than six digits cannot be a real group; -1 makes ref() throw, and stoi never sees a
        // number that overflows.
        ref(name.size() > 6 ? -1 : std::stoi(name));
      } else {
        auto it = code.names.find(name);
        if (it == code.names.end()) throw std::invalid_argument("unknown group name '" + name + "'");
        ref(it->second);
      }
      i = close;
    } else if (e == '0') {
      // After \0 come at most two more octal digits: \012 gives 1 * 8 + 2 = 10, a newline.
      int v = 0, k = 0;
      while (k < 2 && i + 1 < t.size() && octal(t[i + 1])) v = v * 8 + (t[++i] - '0'), ++k;
      lit(std::string(1, static_cast<char>(v)));
    } else if (digit(e)) {
      // Three octal digits are a character, not a group, so this test has to come before the
      // two-digit reference: \101 is 64 + 0 + 1 = 65, "A".
      if (i + 2 < t.size() && octal(e) && octal(t[i + 1]) && octal(t[i + 2])) {
        int v = (e - '0') * 64 + (t[i + 1] - '0') * 8 + (t[i + 2] - '0');
        if (v > 0377) throw std::invalid_argument("octal escape value outside of range 0-0o377");
        // A code point below 256, written as UTF-8.
        std::string u;
        // Values from 128 to 255 take two bytes: \351 is 233, written as C3 A9.
        if (v < 0x80) {
          u += static_cast<char>(v);
        } else {
          u += static_cast<char>(0xC0 | (v >> 6));
          u += static_cast<char>(0x80 | (v & 0x3F));
        }
        lit(u);
        i += 2;
      } else if (i + 1 < t.size() && digit(t[i + 1])) {
        // Two digits are read as one number: \12 is group 12, never group 1 followed by "2". A
        // template that means the latter writes \g<1>2.
        ref((e - '0') * 10 + (t[i + 1] - '0'));
        ++i;
      } else {
        ref(e - '0');
      }
    } else {
      switch (e) {
        case 'a': lit("\a"); break;
        case 'b': lit("\b"); break;
        case 'f': lit("\f"); break;
        case 'n': lit("\n"); break;
        case 'r': lit("\r"); break;
        case 't': lit("\t"); break;
        case 'v': lit("\v"); break;
        case '\\': lit("\\"); break;
        default:
          // An unknown letter is an error, while an unknown sign keeps its backslash: "\." stays
          // as two characters.
          if (std::isalpha(static_cast<unsigned char>(e)))
            throw std::invalid_argument(std::string("bad escape \\") + e);
          lit(std::string{'\\', e});
      }
    }
  }
  return out;
}

std::string fill(const std::vector<Piece>& pieces, const Match& m) {
  std::string out;
  // A group that took no part gives an empty text through Match::group().
  for (const Piece& p : pieces) out += p.group < 0 ? p.literal : m.group(p.group);
  return out;
}

}  // namespace

// ---- Match

const std::string& Match::string() const {
  // A static, so that the reference stays valid when there is no subject.
  static const std::string empty;
  return subject_ ? *subject_ : empty;
}

void Match::check(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= size()) throw std::out_of_range("no such group");
}

int Match::index_of(std::string_view name) const {
  if (code_) {
    auto it = code_->names.find(std::string(name));
    if (it != code_->names.end()) return it->second;
  }
  throw std::out_of_range("no such group '" + std::string(name) + "'");
}

bool Match::has(int i) const {
  check(i);
  // run() fills unset groups with -1, so the sign of the start tells whether the group took part.
  return ov()[2 * i] >= 0;
}
bool Match::has(std::string_view name) const { return has(index_of(name)); }

long Match::start(int i) const {
  check(i);
  return ov()[2 * i];
}
long Match::end(int i) const {
  check(i);
  return ov()[2 * i + 1];
}
long Match::start(std::string_view name) const { return start(index_of(name)); }
long Match::end(std::string_view name) const { return end(index_of(name)); }

std::string Match::group(int i) const {
  check(i);
  long a = ov()[2 * i], b = ov()[2 * i + 1];
  // An unset group reads as empty, the same as one that matched nothing; has() tells them apart.
  if (a < 0) return {};
  return subject_->substr(a, b - a);
}
std::string Match::group(std::string_view name) const { return group(index_of(name)); }

std::vector<std::optional<std::string>> Match::groups() const {
  std::vector<std::optional<std::string>> out;
  for (size_t g = 1; g < size(); ++g) {
    if (has(static_cast<int>(g)))
      out.emplace_back(group(static_cast<int>(g)));
    else
      out.emplace_back(std::nullopt);
  }
  return out;
}

std::map<std::string, std::optional<std::string>> Match::groupdict() const {
  std::map<std::string, std::optional<std::string>> out;
  if (!code_) return out;
  for (const auto& [name, g] : code_->names)
    out[name] = has(g) ? std::optional<std::string>(group(g)) : std::nullopt;
  return out;
}

std::optional<int> Match::lastindex() const {
  // The group that closed last: the furthest end; among groups ending there, the one written
  // last, or its outermost enclosing group that also ends there.
  int best = 0;
  // >= lets a later group win a tie. For ((ab)) both groups end at 2, so this picks 2, and the
  // walk up the parents then moves to 1, which closed last.
  for (int g = 1; g < static_cast<int>(size()); ++g)
    if (has(g) && (best == 0 || end(g) >= end(best))) best = g;
  if (best == 0) return std::nullopt;
  for (int up = code_->parent[best]; up > 0; up = code_->parent[up])
    if (has(up) && end(up) == end(best)) best = up;
  return best;
}

std::optional<std::string> Match::lastgroup() const {
  auto g = lastindex();
  // No value also when the group that closed last has no name, even if another group has one.
  if (!g || code_->name_of[*g].empty()) return std::nullopt;
  return code_->name_of[*g];
}

std::string Match::expand(std::string_view tmpl) const {
  if (!code_) return {};
  return fill(parse_template(tmpl, *code_), *this);
}

// ---- Pattern

Pattern::Pattern(std::string_view pattern, Flags flags) : code_(build(pattern, flags)) {}

const std::string& Pattern::pattern() const { return code_->pattern; }
Flags Pattern::flags() const { return code_->flags; }
int Pattern::groups() const { return code_->groups; }
const std::map<std::string, int>& Pattern::groupindex() const { return code_->names; }

namespace {

// The pattern compiled once more with anchoring options, JIT compiled; null when that fails.
pcre2_code* anchored_copy(const Code& c, uint32_t extra, bool& jit) {
  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);
  int err = 0;
  PCRE2_SIZE off = 0;
  pcre2_code* out = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.translated.data()), c.translated.size(),
                                  c.options | extra, &err, &off, ctx);
  pcre2_compile_context_free(ctx);
  // A copy that compiled without JIT is still returned; `jit` then sends it to the interpreter.
  jit = out && pcre2_jit_compile(out, PCRE2_JIT_COMPLETE) == 0;
  return out;
}

struct Run {
  const pcre2_code* code;
  unsigned options;  // what is left to pass at match time
  bool jit;
};

// The code to run for the match-time options.
Run code_for(const Code& c, unsigned options) {
  constexpr unsigned both = PCRE2_ANCHORED | PCRE2_ENDANCHORED;
  if ((options & both) == both) {
    // The acquire load spares later matches the call_once; it pairs with the release store below,
    // which makes the pointer and its jit flag visible first.
    if (!c.full_made.load(std::memory_order_acquire))
      std::call_once(c.full_once, [&] {
        c.full = anchored_copy(c, both, c.full_jit);
        // Set even when the copy is null, so a failed compile is not tried again; such a pattern
        // goes on to the last return.
        c.full_made.store(true, std::memory_order_release);
      });
    // The anchoring bits are part of the copy, so they are taken out and JIT can run with what is
    // left.
    if (c.full) return {c.full, options & ~both, c.full_jit};
  } else if (options & PCRE2_ANCHORED) {
    if (!c.anchored_made.load(std::memory_order_acquire))
      std::call_once(c.anchored_once, [&] {
        c.anchored = anchored_copy(c, PCRE2_ANCHORED, c.anchored_jit);
        c.anchored_made.store(true, std::memory_order_release);
      });
    if (c.anchored) return {c.anchored, options & ~PCRE2_ANCHORED, c.anchored_jit};
  }
  // Anchoring asked at match time runs in the interpreter, which takes it.
  return {c.code, options, c.jit && !(options & both)};
}

// One match attempt; the JIT stack running out is retried in the interpreter.
int run_match(const Run& r, std::string_view s, size_t pos, pcre2_match_data* md) {
  auto subject = reinterpret_cast<PCRE2_SPTR>(s.data());
  // pcre2_jit_match skips the argument checks of pcre2_match, so `pos` must already be within the
  // text; the callers see to that.
  int rc = r.jit ? pcre2_jit_match(r.code, subject, s.size(), pos, r.options, md, nullptr)
                 : pcre2_match(r.code, subject, s.size(), pos, r.options, md, nullptr);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
    rc = pcre2_match(r.code, subject, s.size(), pos, r.options | PCRE2_NO_JIT, md, nullptr);
  return rc;
}

}  // namespace

std::optional<Match> Pattern::exec(std::string_view s, const std::shared_ptr<const std::string>& owned,
                                   size_t pos, unsigned options) const {
  // Has to come first: substr() below throws when pos is past the end.
  if (pos > s.size()) return std::nullopt;
  if (code_->needs && !detail::may_match(*code_->needs, s.substr(pos))) return std::nullopt;
  return run(s, owned, pos, options);
}

std::optional<Match> Pattern::run(std::string_view s, const std::shared_ptr<const std::string>& owned,
                                  size_t pos, unsigned options) const {
  // One pair for each group and one for the whole match, so PCRE2 has room for every offset and
  // does not return 0 for a short table.
  uint32_t pairs = static_cast<uint32_t>(code_->groups) + 1;
  pcre2_match_data* md = match_data(pairs);
  int rc = run_match(code_for(*code_, options), s, pos, md);
  // No match, and also a pathological pattern that hit PCRE2's backtracking limit.
  if (rc <= 0) return std::nullopt;
  Match m;
  m.code_ = code_;
  // The Match keeps its own text: the shared copy when the caller has one, else a new copy made
  // only now that something matched.
  m.subject_ = owned ? owned : std::make_shared<const std::string>(s);
  m.offsets_ = 2 * static_cast<size_t>(pairs);
  // Small patterns keep their offsets inside the Match; only more than kInPlace of them take
  // memory from the heap.
  if (m.offsets_ > Match::kInPlace) m.spilled_.resize(m.offsets_);
  long* out = m.ov();
  // Unset groups must read as -1, which has(), start() and end() rely on.
  std::fill(out, out + m.offsets_, -1L);
  // These offsets lie in the thread's match data, which the next match on this thread overwrites,
  // so they are copied into the Match.
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  // rc is one more than the highest group that matched; groups from rc on keep their -1.
  for (uint32_t k = 0; k < std::min<uint32_t>(static_cast<uint32_t>(rc), pairs); ++k) {
    if (ov[2 * k] == PCRE2_UNSET) continue;
    out[2 * k] = static_cast<long>(ov[2 * k]);
    out[2 * k + 1] = static_cast<long>(ov[2 * k + 1]);
  }
  return m;
}

namespace {

// False when a match that starts at `pos` cannot begin with the character there.
bool may_begin(const detail::Code& c, std::string_view s, size_t pos) {
  // At the end of the text nothing can be ruled out, since the pattern may match empty.
  if (!c.first || pos >= s.size()) return true;
  auto b = static_cast<unsigned char>(s[pos]);
  // Bytes from 0x80 up belong to characters outside the ASCII table, so they pass and PCRE2
  // decides.
  return b >= 0x80 || (*c.first)[b];
}

}  // namespace

// Most texts fail the pretests: they are made here, before the frame of a match attempt is set up.
std::optional<Match> Pattern::search(std::string_view s, size_t pos) const {
  // The first character counts only for a pattern tied to the start; any other may match further
  // on. The position check comes first because the other tests index or cut the text at pos.
  if (pos > s.size() || (code_->starts_anchored && !may_begin(*code_, s, pos)) ||
      (code_->needs && !detail::may_match(*code_->needs, s.substr(pos))))
    return std::nullopt;
  return run(s, nullptr, pos, 0);
}
std::optional<Match> Pattern::match(std::string_view s, size_t pos) const {
  // Anchored at pos, so here the first character can rule out any pattern.
  if (pos > s.size() || !may_begin(*code_, s, pos) ||
      (code_->needs && !detail::may_match(*code_->needs, s.substr(pos))))
    return std::nullopt;
  return run(s, nullptr, pos, PCRE2_ANCHORED);
}
std::optional<Match> Pattern::fullmatch(std::string_view s) const {
  // Both ends are anchored in the compiled copy. Checking the length of an ordinary match instead
  // would fail for a|ab on "ab", where "a" is found first.
  if (!may_begin(*code_, s, 0) || (code_->needs && !detail::may_match(*code_->needs, s))) return std::nullopt;
  return run(s, nullptr, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

// Non-overlapping matches left to right. After an empty match the next one may not be empty at
// the same place, but may start there (Python 3.7+).
template <class F>
void Pattern::each(std::string_view s, size_t count, F&& f) const {
  if (code_->needs && !detail::may_match(*code_->needs, s)) return;
  // The first match makes the copy of the text that every match then shares: a text without
  // one is not copied.
  std::shared_ptr<const std::string> owned;
  size_t pos = 0, n = 0;
  unsigned options = 0;
  // A count of 0 means no limit. The loop reaches pos == s.size() too, since an empty match at the
  // very end counts.
  while (pos <= s.size() && (count == 0 || n < count)) {
    auto m = exec(owned ? std::string_view(*owned) : s, owned, pos, options);
    if (!m) break;
    // Taken before f runs, because f may move the match away, as finditer() does; the end offset
    // below is read early for the same reason.
    if (!owned) owned = m->subject_;
    ++n;
    // Without this an empty match would be found at the same place for ever. x* on "axb" gives
    // empty at 0, "x" at 1, empty at 2 and empty at 3, so replacing with "-" makes "-a--b-".
    options = m->end() == m->start() ? PCRE2_NOTEMPTY_ATSTART : 0;
    pos = static_cast<size_t>(m->end());
    f(*m);
  }
}

std::vector<Match> Pattern::finditer(std::string_view s) const {
  std::vector<Match> out;
  each(s, 0, [&](Match& m) { out.push_back(std::move(m)); });
  return out;
}

std::vector<std::string> Pattern::findall(std::string_view s) const {
  std::vector<std::string> out;
  // With groups, only the first one is returned; findall_groups() gives them all.
  int g = code_->groups == 0 ? 0 : 1;
  each(s, 0, [&](Match& m) { out.push_back(m.group(g)); });
  return out;
}

std::vector<std::vector<std::string>> Pattern::findall_groups(std::string_view s) const {
  std::vector<std::vector<std::string>> out;
  each(s, 0, [&](Match& m) {
    std::vector<std::string> row;
    // A pattern without groups gives rows of one item, the whole match, so no row is ever empty.
    if (code_->groups == 0) row.push_back(m.group());
    for (int g = 1; g <= code_->groups; ++g) row.push_back(m.group(g));
    out.push_back(std::move(row));
  });
  return out;
}

std::pair<std::string, size_t> Pattern::subn(const std::function<std::string(const Match&)>& fn,
                                             std::string_view s, size_t count) const {
  std::string out;
  size_t last = 0, n = 0;
  // Goes through Match objects, which own their offsets, because fn may run other patterns on this
  // thread and overwrite the match data.
  each(s, count, [&](Match& m) {
    // Copies the text between the previous match and this one; the part after the last match is
    // added once the loop is done.
    out.append(s.substr(last, m.start() - last));
    out += fn(m);
    last = static_cast<size_t>(m.end());
    ++n;
  });
  out.append(s.substr(last));
  return {out, n};
}

std::pair<std::string, size_t> Pattern::subn(std::string_view repl, std::string_view s,
                                             size_t count) const {
  if (code_->needs && !detail::may_match(*code_->needs, s)) return {std::string(s), 0};
  // The matches are read from the engine's offsets in place: no match object, no copy of the
  // text. A template without a backslash is its own text; any other is read at the first match.
  bool literal = repl.find('\\') == std::string_view::npos;
  std::optional<std::vector<Piece>> pieces;
  uint32_t pairs = static_cast<uint32_t>(code_->groups) + 1;
  // Can be held over the whole loop, as nothing in it runs another pattern on this thread.
  pcre2_match_data* md = match_data(pairs);
  std::string out;
  size_t last = 0, n = 0, pos = 0;
  unsigned options = 0;
  while (pos <= s.size() && (count == 0 || n < count)) {
    // The same stepping as each(), with `options` and `pos` carried from one match to the next; a
    // change to the rule for empty matches has to be made in both.
    int rc = run_match(code_for(*code_, options), s, pos, md);
    if (rc <= 0) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    size_t start = ov[0], end = ov[1];
    out.append(s.substr(last, start - last));
    if (literal) {
      out.append(repl);
    } else {
      // Parsed once and kept for the later matches.
      if (!pieces) pieces = parse_template(repl, *code_);
      for (const Piece& piece : *pieces) {
        // A group at or past rc, or one marked PCRE2_UNSET, adds nothing: for (a)|(b) on "a", rc
        // is 2 and \2 is empty.
        int g = piece.group;
        if (g < 0)
          out += piece.literal;
        else if (g < rc && ov[2 * g] != PCRE2_UNSET)
          out.append(s.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
      }
    }
    last = end;
    ++n;
    options = end == start ? PCRE2_NOTEMPTY_ATSTART : 0;
    pos = end;
  }
  out.append(s.substr(last));
  return {out, n};
}

std::string Pattern::sub(std::string_view repl, std::string_view s, size_t count) const {
  return subn(repl, s, count).first;
}
std::string Pattern::sub(const std::function<std::string(const Match&)>& fn, std::string_view s,
                         size_t count) const {
  return subn(fn, s, count).first;
}

std::vector<std::string> Pattern::split(std::string_view s, size_t maxsplit) const {
  std::vector<std::string> out;
  size_t last = 0;
  // maxsplit counts cuts, not parts, and 0 means no limit: "," on "a,b,c" with 1 gives "a" and
  // "b,c".
  each(s, maxsplit, [&](Match& m) {
    out.emplace_back(s.substr(last, m.start() - last));
    // Groups go between the parts, so (,) on "a,b" gives "a", ",", "b"; an unset group gives an
    // empty text.
    for (int g = 1; g <= code_->groups; ++g) out.push_back(m.group(g));
    last = static_cast<size_t>(m.end());
  });
  // Added even when empty, so the result has at least one part: a text without a match comes back
  // whole.
  out.emplace_back(s.substr(last));
  return out;
}

// ---- cached one-liners

bool may_hold(std::string_view text, std::initializer_list<std::string_view> words) {
  return detail::may_hold(text, words);
}

Pattern compile(std::string_view pattern, Flags flags) {
  // Leaked on purpose: detached threads may still compile while the process exits.
  static auto* mu = new std::mutex;
  static auto* cache = new std::unordered_map<std::string, Pattern>;
  // The separator keeps flags and pattern apart: without it, flags 1 with "2a" and flags 12 with
  // "a" would share a key.
  std::string key = std::to_string(flags) + '\x01' + std::string(pattern);
  {
    std::lock_guard<std::mutex> lock(*mu);
    auto it = cache->find(key);
    // Returns a copy that shares the compiled code, so it stays usable after the cache is cleared.
    if (it != cache->end()) return it->second;
  }
  // Compiled outside the lock, so a slow pattern does not hold up other threads. A bad pattern
  // throws here and is not stored.
  Pattern p(pattern, flags);
  std::lock_guard<std::mutex> lock(*mu);
  if (cache->size() >= 2048) cache->clear();  // patterns built from data must not grow it forever
  // If another thread stored the same key meanwhile, its entry stays and this call returns its own
  // equal pattern.
  cache->emplace(std::move(key), p);
  return p;
}

std::optional<Match> search(std::string_view pattern, std::string_view s, Flags flags) {
  // The Pattern is a temporary, but the Match holds the code and its own copy of the text, so it
  // may outlive both the Pattern and s.
  return compile(pattern, flags).search(s);
}
std::optional<Match> match(std::string_view pattern, std::string_view s, Flags flags) {
  return compile(pattern, flags).match(s);
}
std::optional<Match> fullmatch(std::string_view pattern, std::string_view s, Flags flags) {
  return compile(pattern, flags).fullmatch(s);
}
std::vector<std::string> findall(std::string_view pattern, std::string_view s, Flags flags) {
  return compile(pattern, flags).findall(s);
}
std::vector<std::vector<std::string>> findall_groups(std::string_view pattern, std::string_view s,
                                                     Flags flags) {
  return compile(pattern, flags).findall_groups(s);
}
std::vector<Match> finditer(std::string_view pattern, std::string_view s, Flags flags) {
  return compile(pattern, flags).finditer(s);
}
std::string sub(std::string_view pattern, std::string_view repl, std::string_view s, size_t count,
                Flags flags) {
  return compile(pattern, flags).sub(repl, s, count);
}
std::string sub(std::string_view pattern, const std::function<std::string(const Match&)>& fn,
                std::string_view s, size_t count, Flags flags) {
  return compile(pattern, flags).sub(fn, s, count);
}
std::pair<std::string, size_t> subn(std::string_view pattern, std::string_view repl,
                                    std::string_view s, size_t count, Flags flags) {
  return compile(pattern, flags).subn(repl, s, count);
}
std::vector<std::string> split(std::string_view pattern, std::string_view s, size_t maxsplit,
                               Flags flags) {
  return compile(pattern, flags).split(s, maxsplit);
}

std::string escape(std::string_view s) {
  // Includes blanks, # and line ends, which would be skipped or start a comment under the X flag,
  // and &, ~ and -, which Python's escape() covers as well.
  static constexpr std::string_view special = "()[]{}?*+-|^$\\.&~# \t\n\r\v\f";
  std::string out;
  // Room for the worst case, where each character gets a backslash.
  out.reserve(s.size() * 2);
  for (char c : s) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    // Bytes of multi-byte characters are not in the list and pass through unchanged, so UTF-8
    // stays whole: "a.b" gives "a\.b".
    out += c;
  }
  return out;
}

}  // namespace re
