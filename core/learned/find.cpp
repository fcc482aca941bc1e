// Finding the element a recorded step acted on again, on a fresh reading of the screen.
#include "base/text.h"
#include "core/learned/internal.h"
#include "core/learned/learned.h"

namespace learned {

namespace {

bool falsy(const json& v) {
  return v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v.get<double>() == 0.0) ||
         ((v.is_string() || v.is_array() || v.is_object()) && v.empty());
}

std::string wanted(const json& v, const json& values) {
  return text::lower(text::strip(_fill(falsy(v) ? json("") : v, values)));
}

std::vector<screen::Item> read_screen(const std::string& where, const std::string& serial, const std::string& window) {
  if (READ_FN) return READ_FN(where, serial, window);
  return screen::read(where, serial, window);
}

}  // namespace

bool _match(const screen::Item& item, const json& find, const json& values) {
  if (!find.is_object()) return true;
  for (const auto& [field, v] : find.items()) {
    const std::string* own = field == "rid" ? &item.rid : field == "text" ? &item.text : field == "kind" ? &item.kind : nullptr;
    if (!own || falsy(v)) continue;
    // A locator that was recorded but filled from an empty slot points at nothing.
    std::string w = wanted(v, values);
    if (w.empty()) return false;
    if (text::lower(*own).find(w) == std::string::npos) return false;
  }
  return true;
}

std::optional<screen::Item> _find(const json& find_in, const json& values, const std::string& where,
                                  const std::string& serial, const std::string& window, int tries, double gap) {
  json find = find_in.is_null() ? json::object() : find_in;
  if (!find.is_object()) throw std::invalid_argument("a step's find record is not a mapping");
  const std::string above = wanted(find.value("above", json("")), values);
  const std::string below = wanted(find.value("below", json("")), values);
  for (int n = 0; n < tries; ++n) {
    std::vector<screen::Item> items = read_screen(where, serial, window);
    if (!items.empty()) {
      std::vector<const screen::Item*> hits;
      for (const auto& it : items)
        if (_match(it, find, values)) hits.push_back(&it);
      auto mark = [&](const std::string& m, bool is_above) {
        if (m.empty()) return;
        std::optional<int> edge;
        for (const auto& it : items) {
          if (text::lower(it.text).find(m) == std::string::npos) continue;
          if (!edge || (is_above ? it.y < *edge : it.y > *edge)) edge = it.y;
        }
        if (!edge) return;
        std::vector<const screen::Item*> kept;
        for (const auto* h : hits)
          if (is_above ? h->y < *edge : h->y > *edge) kept.push_back(h);
        hits = std::move(kept);
      };
      mark(above, true);
      mark(below, false);
      const screen::Item* best = nullptr;
      size_t best_len = 0;
      for (const auto* h : hits) {
        size_t len = h->text.empty() ? 999 : text::len(h->text);
        if (!best || len < best_len) {
          best = h;
          best_len = len;
        }
      }
      if (best) return *best;
    }
    _sleep(gap);
  }
  return std::nullopt;
}

}  // namespace learned
