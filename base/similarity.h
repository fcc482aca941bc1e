// Ratcliff/Obershelp similarity computed exactly as Python's difflib.SequenceMatcher(None, a, b)
// does, over Unicode code points, including the "popular element" junk rule for a second
// sequence of 200 or more elements. ratio() is not symmetric: keep the caller's argument order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace similarity {

struct Block {
  size_t a = 0;     // start in the first sequence
  size_t b = 0;     // start in the second sequence
  size_t size = 0;  // length of the common run
  bool operator==(const Block&) const = default;
};

struct Opcode {
  std::string tag;  // "replace", "delete", "insert" or "equal"
  size_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
  bool operator==(const Opcode&) const = default;
};

class SequenceMatcher {
 public:
  // Texts are UTF-8 and compared code point by code point.
  explicit SequenceMatcher(std::string_view a = "", std::string_view b = "", bool autojunk = true);
  SequenceMatcher(std::u32string a, std::u32string b, bool autojunk = true);

  void set_seqs(std::string_view a, std::string_view b);
  void set_seq1(std::string_view a);
  // Changing the second sequence rebuilds its index; set it once and vary the first when
  // comparing one text against many.
  void set_seq2(std::string_view b);
  void set_seq1(std::u32string a);
  void set_seq2(std::u32string b);

  // Longest matching block in a[alo:ahi] and b[blo:bhi], with difflib's tie-breaks (earliest in
  // a, then earliest in b) and its extension over junk and popular elements.
  Block find_longest_match(size_t alo, size_t ahi, size_t blo, size_t bhi) const;
  Block find_longest_match() const { return find_longest_match(0, a_.size(), 0, b_.size()); }
  // Matching blocks in order, ending with the sentinel {len(a), len(b), 0}.
  const std::vector<Block>& get_matching_blocks();
  std::vector<Opcode> get_opcodes();
  double ratio();
  double quick_ratio();
  double real_quick_ratio() const;

  // Elements of b treated as popular (and so left out of the index).
  const std::vector<char32_t>& popular() const { return popular_; }

 private:
  void chain_b();
  std::u32string a_, b_;
  bool autojunk_;
  std::unordered_map<char32_t, std::vector<size_t>> b2j_;
  std::vector<char32_t> popular_;
  bool have_blocks_ = false;
  std::vector<Block> blocks_;
  bool have_fullbcount_ = false;
  std::unordered_map<char32_t, long> fullbcount_;
};

// SequenceMatcher(None, a, b).ratio()
double ratio(std::string_view a, std::string_view b);

// difflib.get_close_matches(word, possibilities, n, cutoff): the best n candidates scoring at
// least cutoff, best first, ties broken by the candidate text in descending order (as Python's
// heapq.nlargest over (score, candidate)). Throws std::invalid_argument when n is 0 or cutoff is
// outside [0, 1].
std::vector<std::string> get_close_matches(std::string_view word,
                                           const std::vector<std::string>& possibilities,
                                           size_t n = 3, double cutoff = 0.6);

}  // namespace similarity
