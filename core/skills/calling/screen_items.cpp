#include "core/skills/calling/screen_items.h"

#include <algorithm>

#include "base/regex.h"
#include "base/similarity.h"
#include "base/text.h"

namespace calling {

namespace {

const std::vector<std::string_view>& FILLER() {
  static const std::vector<std::string_view> f = {"the",    "button", "icon",  "option", "par",   "pe",    "ko",
                                                  "wala",   "on",     "choose", "select", "tap",   "click", "kar",
                                                  "karo",   "first",  "second", "third",  "pehla", "doosra", "teesra"};
  return f;
}

}  // namespace

std::optional<screen::Item> _best_item(const std::vector<screen::Item>& items, std::string_view what) {
  static const re::Pattern not_word("[^a-z0-9 ]");
  static const re::Pattern spaces(R"(\s+)");
  std::string want = text::strip(spaces.sub(" ", not_word.sub(" ", text::lower(what))));
  if (want.empty()) return std::nullopt;
  std::vector<std::string> words;
  for (const std::string& w : text::split(want, " "))
    if (text::len(w) >= 3 && std::ranges::find(FILLER(), w) == FILLER().end()) words.push_back(w);

  const screen::Item* best = nullptr;
  double best_score = 0.0;
  for (const screen::Item& it : items) {
    std::string txt = text::lower(text::strip(it.text));
    std::string rid = text::lower(it.rid);
    if (txt.empty() && rid.empty()) continue;
    double s = 0.0;
    if (!txt.empty()) {
      if (want == txt) {
        s = 1.0;
      } else if (text::contains(txt, want) ||
                 (text::len(txt) >= 3 && re::search("\\b" + re::escape(txt) + "\\b", want))) {
        s = 0.9;
      } else {
        s = similarity::ratio(want, txt);
        bool all_in = !words.empty() && std::ranges::all_of(words, [&](const std::string& w) { return text::contains(txt, w); });
        if (all_in) s = std::max(s, 0.88);
      }
    }
    std::string tail = rid.substr(rid.rfind('/') == std::string::npos ? 0 : rid.rfind('/') + 1);
    if (!tail.empty() && std::ranges::any_of(words, [&](const std::string& w) { return text::contains(tail, w); }))
      s = std::max(s, 0.85);
    if (it.tappable) s += 0.02;
    if (s > best_score) {
      best = &it;
      best_score = s;
    }
  }
  if (best && best_score >= 0.6) return *best;
  return std::nullopt;
}

bool _is_search_box(const screen::Item& item) {
  static const re::Pattern box("search|ask meta|find", re::I);
  return box.search(text::lower(item.rid)) || box.search(text::lower(item.text));
}

}  // namespace calling
