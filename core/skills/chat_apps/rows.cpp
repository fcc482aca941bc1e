// Reading a messenger's list screen: which rows may be the wanted person, the inbox tab, the
// app's own search field. The same rules serve every app: no per-app table.
#include <algorithm>

#include "base/regex.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/words.h"
#include "core/contacts/contacts.h"
#include "core/skills/calling/screen_items.h"
#include "core/skills/chat_apps/chat_apps.h"

namespace chat_apps {

namespace {

bool inbox_word(std::string_view low) {
  return std::ranges::find(agent::INBOX_WORDS, low) != agent::INBOX_WORDS.end();
}

std::string head_words(const std::string& form, size_t n) {
  std::vector<std::string> words = text::split(form, " ");
  if (words.size() <= n) return form;
  words.resize(n);
  return text::join(words, " ");
}

}  // namespace

std::string _shown_name(std::string_view raw) {
  static const re::Pattern cut(R"([,\n]| \. )");
  std::string t = text::strip(raw);
  std::vector<std::string> parts = cut.split(t, 1);
  std::string first = parts.empty() ? "" : text::strip(parts[0]);
  return first.empty() ? t : first;
}

std::string _id_name(std::string_view rid) {
  std::string low = text::lower(rid);
  size_t slash = low.rfind('/');
  return slash == std::string::npos ? low : low.substr(slash + 1);
}

std::vector<PeopleRow> _people_rows(const Items& items, std::string_view name, double floor) {
  // "find " keeps its space: "Findlay" is a name, "Find people" a hint.
  static const re::Pattern hint("^(?:search|ask meta|find |khoj|talash)", re::I);
  std::string want = contacts::_norm(name);
  std::string want_key = agent::_raw_key(name);
  if (want_key.size() < 2 || want.empty()) return {};
  size_t words = std::max<size_t>(1, text::split(want, " ").size());

  std::vector<std::string> order;  // keys in the order they were first held
  std::vector<PeopleRow> held;
  for (const screen::Item& it : items) {
    std::string shown = _shown_name(it.text);
    if (shown.empty() || text::len(shown) > 45) continue;
    if (text::contains(text::lower(it.kind), "edittext")) continue;
    if (hint.match(shown)) continue;
    std::string low = text::lower(shown);
    if (agent::RESULT_SKIP.contains(low) || inbox_word(low)) continue;
    std::string row = contacts::_norm(shown);
    if (row.empty()) continue;

    std::string key = agent::_raw_key(shown);
    double score;
    if (row == want || key == want_key) {
      score = 1.0;
    } else {
      score = similarity::ratio(want, row);
      std::string head = head_words(row, words);
      if (head == want) score = std::max(score, 0.9);
      else score = std::max(score, similarity::ratio(want, head) - 0.05);
    }
    if (score < floor) continue;

    auto at = std::ranges::find(order, key);
    if (at == order.end()) {
      order.push_back(key);
      held.push_back({score, shown, it});
    } else {
      PeopleRow& old = held[static_cast<size_t>(at - order.begin())];
      if (score > old.score) old = {score, shown, it};
    }
  }
  std::ranges::stable_sort(held, [](const PeopleRow& a, const PeopleRow& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.item.y < b.item.y;
  });
  return held;
}

std::optional<screen::Item> _inbox_button(const Items& items) {
  // A tab labelled as the chat list beats an id that only hints at it, wherever it stands.
  for (const screen::Item& it : items)
    if (it.tappable && inbox_word(text::lower(text::strip(it.text)))) return it;
  for (const screen::Item& it : items) {
    if (!it.tappable) continue;
    std::string id = _id_name(it.rid);
    if (text::contains(id, "inbox") || id == "direct_tab" || id == "chats_tab" || id == "messages_tab") return it;
  }
  return std::nullopt;
}

std::optional<screen::Item> _chat_search_box(const Items& items) {
  std::vector<std::pair<int, const screen::Item*>> found;
  for (const screen::Item& it : items) {
    std::string low = text::lower(text::strip(it.text));
    // Bottom-bar search and explore tabs lead to the app's public search, not to its chats.
    if (!calling::_is_search_box(it) || text::endswith(_id_name(it.rid), "_tab")) continue;
    if (text::contains(low, "explore") || text::contains(low, "tab ")) continue;
    found.emplace_back(text::contains(text::lower(it.kind), "edittext") ? 0 : 1, &it);
  }
  std::ranges::stable_sort(found, [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second->y < b.second->y;
  });
  if (found.empty()) return std::nullopt;
  return *found.front().second;
}

bool _box_has_text(const std::optional<screen::Item>& box) {
  static const re::Pattern hint("^(?:search|ask meta|find|khoj|talash)", re::I);
  std::string t = box ? text::strip(box->text) : "";
  return !t.empty() && !hint.match(t);
}

}  // namespace chat_apps
