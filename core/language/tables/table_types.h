#pragma once
// Read-only word sets, word lists and ordered name tables of the assistant.
//
// All of them are constant-initialised views over arrays that live in the defining .cpp, so
// they are usable from any thread and from any point of the program's life (no start-up
// order to worry about) and never change.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace agent {

// An ordered list of words or phrases (order carries meaning where the owner says so).
using WordList = std::span<const std::string_view>;

// A set of lower-case words or phrases, kept sorted so membership is a binary search.
class WordSet {
 public:
  constexpr explicit WordSet(std::span<const std::string_view> sorted) : items_(sorted) {}

  bool contains(std::string_view w) const {
    return std::binary_search(items_.begin(), items_.end(), w);
  }
  size_t count(std::string_view w) const { return contains(w) ? 1 : 0; }
  size_t size() const { return items_.size(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::span<const std::string_view> items_;
};

struct TableEntry {
  std::string_view key;
  std::string_view value;
};

// An ordered map from text to text (insertion order is the table order); keys are unique.
class StrTable {
 public:
  constexpr explicit StrTable(std::span<const TableEntry> entries) : entries_(entries) {}

  size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const TableEntry& operator[](size_t i) const { return entries_[i]; }

  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The value for the exact key, or no value.
  std::optional<std::string> get(std::string_view key) const {
    if (const TableEntry* e = find(key)) return std::string(e->value);
    return std::nullopt;
  }
  std::string get(std::string_view key, std::string_view def) const {
    const TableEntry* e = find(key);
    return std::string(e ? e->value : def);
  }
  const TableEntry* find(std::string_view key) const {
    for (const TableEntry& e : entries_)
      if (e.key == key) return &e;
    return nullptr;
  }
  // Keys in table order.
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const TableEntry& e : entries_) out.emplace_back(e.key);
    return out;
  }
  // The first key, in table order, whose value is `value`.
  std::optional<std::string> first_key_for(std::string_view value) const {
    for (const TableEntry& e : entries_)
      if (e.value == value) return std::string(e.key);
    return std::nullopt;
  }
  // Every key whose value is `value`, in table order.
  std::vector<std::string> keys_for(std::string_view value) const {
    std::vector<std::string> out;
    for (const TableEntry& e : entries_)
      if (e.value == value) out.emplace_back(e.key);
    return out;
  }
  // Keys longest first (code points of ASCII keys = bytes); equal lengths keep table order.
  std::vector<std::string> keys_longest_first() const {
    std::vector<std::string> out = keys();
    std::stable_sort(out.begin(), out.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return out;
  }

 private:
  std::span<const TableEntry> entries_;
};

}  // namespace agent
