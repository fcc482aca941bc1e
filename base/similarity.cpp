/*
 * Finds the common runs of two code point sequences and derives edit steps and similarity scores
 * from them. An index of the second sequence drives find_longest_match; get_matching_blocks
 * applies that to ever smaller windows and caches the list, which get_opcodes and ratio then read.
 * Replacing either sequence drops the cached blocks, while the index and character counts depend
 * on the second alone. get_close_matches uses this by fixing the word as second sequence and
 * varying the first.
 */
#include "base/similarity.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "base/text.h"

namespace similarity {
namespace {

// length is the sum of both sequence lengths, hence the factor 2: "aba" against "babba" matches 3
// of 8, giving 0.75. Two empty sequences count as equal.
double calculate_ratio(size_t matches, size_t length) {
  return length ? 2.0 * static_cast<double>(matches) / static_cast<double>(length) : 1.0;
}

}  // namespace

SequenceMatcher::SequenceMatcher(std::string_view a, std::string_view b, bool autojunk)
    : SequenceMatcher(text::to_u32(a), text::to_u32(b), autojunk) {}

SequenceMatcher::SequenceMatcher(std::u32string a, std::u32string b, bool autojunk)
    : a_(std::move(a)), b_(std::move(b)), autojunk_(autojunk) {
  chain_b();
}

void SequenceMatcher::set_seqs(std::string_view a, std::string_view b) {
  set_seq1(a);
  set_seq2(b);
}
void SequenceMatcher::set_seq1(std::string_view a) { set_seq1(text::to_u32(a)); }
void SequenceMatcher::set_seq2(std::string_view b) { set_seq2(text::to_u32(b)); }

void SequenceMatcher::set_seq1(std::u32string a) {
  if (a == a_) return;
  a_ = std::move(a);
  have_blocks_ = false;
}

void SequenceMatcher::set_seq2(std::u32string b) {
  if (b == b_) return;
  b_ = std::move(b);
  have_blocks_ = false;
  have_fullbcount_ = false;
  chain_b();
}

// Index of b: element -> positions. In a b of 200 or more elements, an element that fills more
// than 1% of it (plus one) is "popular" and left out, which keeps long texts fast and changes
// the result exactly as difflib's autojunk does.
void SequenceMatcher::chain_b() {
  b2j_.clear();
  popular_.clear();
  // Positions are appended in ascending order, which find_longest_match needs to stop at the first
  // one past its window.
  for (size_t i = 0; i < b_.size(); ++i) b2j_[b_[i]].push_back(i);
  size_t n = b_.size();
  if (autojunk_ && n >= 200) {
    // With n = 200 the limit is 3, so an element is popular from its fourth occurrence.
    size_t ntest = n / 100 + 1;
    for (const auto& [elt, idxs] : b2j_)
      if (idxs.size() > ntest) popular_.push_back(elt);
    // Erasing waits until the loop over b2j_ has ended, since removing the current entry would
    // invalidate its iterator.
    for (char32_t elt : popular_) b2j_.erase(elt);
    std::sort(popular_.begin(), popular_.end());
  }
}

Block SequenceMatcher::find_longest_match(size_t alo, size_t ahi, size_t blo, size_t bhi) const {
  // If no indexed element matches, the best stays an empty block at the window's start, and the
  // growth loops below may still extend it.
  size_t besti = alo, bestj = blo, bestsize = 0;
  // j2len[j + 1] = length of the match ending at a[i - 1], b[j]; reset through the touched lists.
  std::vector<size_t> j2len(b_.size() + 1, 0), newj2len(b_.size() + 1, 0);
  std::vector<size_t> touched, newtouched;
  for (size_t i = alo; i < ahi; ++i) {
    auto it = b2j_.find(a_[i]);
    if (it != b2j_.end()) {
      for (size_t j : it->second) {
        if (j < blo) continue;
        if (j >= bhi) break;
        size_t k = j2len[j] + 1;  // j2len[(j - 1) + 1]
        newj2len[j + 1] = k;
        newtouched.push_back(j + 1);
        // Strictly greater, so among equally long matches the first one found stays.
        if (k > bestsize) {
          besti = i + 1 - k;
          bestj = j + 1 - k;
          bestsize = k;
        }
      }
    }
    // Zeroing just the touched entries avoids clearing a row as long as b for each element of a.
    // After the swap j2len describes the row just done and newj2len is all zeros again.
    for (size_t t : touched) j2len[t] = 0;
    std::swap(j2len, newj2len);
    std::swap(touched, newtouched);
    newtouched.clear();
  }
  // No element is junk (isjunk is None), so the match grows over any equal neighbours,
  // popular ones included.
  while (besti > alo && bestj > blo && a_[besti - 1] == b_[bestj - 1]) {
    --besti;
    --bestj;
    ++bestsize;
  }
  while (besti + bestsize < ahi && bestj + bestsize < bhi &&
         a_[besti + bestsize] == b_[bestj + bestsize])
    ++bestsize;
  return {besti, bestj, bestsize};
}

const std::vector<Block>& SequenceMatcher::get_matching_blocks() {
  if (have_blocks_) return blocks_;
  size_t la = a_.size(), lb = b_.size();
  // Windows still to search, used as a stack; the order of visits does not matter because the
  // blocks are sorted afterwards.
  std::vector<std::tuple<size_t, size_t, size_t, size_t>> queue{{0, la, 0, lb}};
  std::vector<Block> found;
  while (!queue.empty()) {
    auto [alo, ahi, blo, bhi] = queue.back();
    queue.pop_back();
    Block x = find_longest_match(alo, ahi, blo, bhi);
    if (x.size) {
      found.push_back(x);
      if (alo < x.a && blo < x.b) queue.emplace_back(alo, x.a, blo, x.b);
      if (x.a + x.size < ahi && x.b + x.size < bhi)
        queue.emplace_back(x.a + x.size, ahi, x.b + x.size, bhi);
    }
  }
  std::sort(found.begin(), found.end(), [](const Block& l, const Block& r) {
    return std::tie(l.a, l.b, l.size) < std::tie(r.a, r.b, r.size);
  });
  blocks_.clear();
  Block cur{0, 0, 0};
  for (const Block& x : found) {
    // Blocks that touch in both sequences become one: {0, 0, 2} and {2, 2, 1} give {0, 0, 3}. The
    // empty starting block is dropped or absorbed.
    if (cur.a + cur.size == x.a && cur.b + cur.size == x.b) {
      cur.size += x.size;
    } else {
      if (cur.size) blocks_.push_back(cur);
      cur = x;
    }
  }
  if (cur.size) blocks_.push_back(cur);
  blocks_.push_back({la, lb, 0});
  have_blocks_ = true;
  return blocks_;
}

std::vector<Opcode> SequenceMatcher::get_opcodes() {
  std::vector<Opcode> out;
  size_t i = 0, j = 0;
  // The gap before each block decides the tag, and the closing zero-size block brings out whatever
  // remains after the last match.
  for (const Block& m : get_matching_blocks()) {
    const char* tag = nullptr;
    if (i < m.a && j < m.b)
      tag = "replace";
    else if (i < m.a)
      tag = "delete";
    else if (j < m.b)
      tag = "insert";
    if (tag) out.push_back({tag, i, m.a, j, m.b});
    i = m.a + m.size;
    j = m.b + m.size;
    if (m.size) out.push_back({"equal", m.a, i, m.b, j});
  }
  return out;
}

double SequenceMatcher::ratio() {
  size_t matches = 0;
  for (const Block& m : get_matching_blocks()) matches += m.size;
  return calculate_ratio(matches, a_.size() + b_.size());
}

// Counts shared characters regardless of order, so the result is an upper bound on ratio(): "abc"
// and "cab" give 1.0 here but 2/3 there.
double SequenceMatcher::quick_ratio() {
  if (!have_fullbcount_) {
    fullbcount_.clear();
    for (char32_t c : b_) ++fullbcount_[c];
    have_fullbcount_ = true;
  }
  std::unordered_map<char32_t, long> avail;
  size_t matches = 0;
  for (char32_t c : a_) {
    long numb;
    auto it = avail.find(c);
    if (it != avail.end()) {
      numb = it->second;
    } else {
      auto f = fullbcount_.find(c);
      numb = f == fullbcount_.end() ? 0 : f->second;
    }
    // avail holds how many of c are left in b; it may go below zero, which counts as no match.
    avail[c] = numb - 1;
    if (numb > 0) ++matches;
  }
  return calculate_ratio(matches, a_.size() + b_.size());
}

double SequenceMatcher::real_quick_ratio() const {
  return calculate_ratio(std::min(a_.size(), b_.size()), a_.size() + b_.size());
}

double ratio(std::string_view a, std::string_view b) { return SequenceMatcher(a, b).ratio(); }

std::vector<std::string> get_close_matches(std::string_view word,
                                           const std::vector<std::string>& possibilities,
                                           size_t n, double cutoff) {
  if (n == 0) throw std::invalid_argument("n must be > 0");
  // Written as a negated range so that NaN is rejected too.
  if (!(cutoff >= 0.0 && cutoff <= 1.0)) throw std::invalid_argument("cutoff must be in [0.0, 1.0]");
  std::vector<std::pair<double, const std::string*>> scored;
  SequenceMatcher s;
  s.set_seq2(word);
  for (const std::string& x : possibilities) {
    s.set_seq1(x);
    // The cheap upper bounds run first, so a hopeless candidate is dropped before the costly block
    // search. The second ratio() call reuses the cached blocks.
    if (s.real_quick_ratio() >= cutoff && s.quick_ratio() >= cutoff && s.ratio() >= cutoff)
      scored.emplace_back(s.ratio(), &x);
  }
  // Best first; equal scores by the candidate text, larger first (tuple order in Python).
  auto better = [](const auto& l, const auto& r) {
    if (l.first != r.first) return l.first > r.first;
    return *l.second > *r.second;
  };
  std::stable_sort(scored.begin(), scored.end(), better);
  if (scored.size() > n) scored.resize(n);
  std::vector<std::string> out;
  for (const auto& [score, x] : scored) out.push_back(*x);
  return out;
}

}  // namespace similarity
