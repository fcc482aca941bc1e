// Tapping what the user describes on the phone's screen. A call icon next to a named person is
// found by the person's row; a description that does not speak of a field keeps text boxes out,
// so a word that also stands in a hint does not send the tap into a box.
#include <cstdlib>
#include <limits>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/phones/phones.h"
#include "core/skills/calling/calling.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/calling/screen_items.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"

namespace messaging {

std::optional<screen::Item> _call_icon_for(const std::vector<screen::Item>& items, std::string_view what) {
  static const re::Pattern call_word(R"(\b(?:call|phone|dial|calling)\b)", re::I);
  static const re::Pattern icon_word(R"(\b(?:icon|button|logo|symbol|nishaan|nishan|dabba|daba)\b)", re::I);
  static const re::Pattern call_item(R"(\s*(?:call|voice call|audio call|dial)\s*)", re::I);
  static const re::Pattern filler(
      R"(\b(?:call|phone|dial|calling|icon|button|logo|symbol|nishaan|nishan|dabba|daba|for|of|the|ka|ke|ki|wala|wali|next|to|par|pe|on)\b)",
      re::I);
  std::string w(what);
  if (!call_word.search(w) || !icon_word.search(w)) return std::nullopt;

  std::vector<screen::Item> calls, others;
  for (const screen::Item& it : items)
    if (call_item.fullmatch(it.text)) calls.push_back(it);
  if (calls.empty()) return std::nullopt;
  for (const screen::Item& it : items)
    if (std::ranges::find(calls, it) == calls.end()) others.push_back(it);

  std::string name = text::strip(filler.sub(" ", w));
  std::optional<screen::Item> anchor;
  if (!name.empty()) {
    std::string key = calling::_literal(name);
    std::vector<const screen::Item*> lit;
    for (const screen::Item& it : others)
      if (calling::_literal(it.text) == key) lit.push_back(&it);
    anchor = lit.size() == 1 ? std::optional<screen::Item>(*lit[0]) : calling::_best_item(others, name);
  }
  if (!anchor) return calls.size() == 1 ? std::optional<screen::Item>(calls[0]) : std::nullopt;

  const screen::Item* best = nullptr;
  int best_d = std::numeric_limits<int>::max();
  for (const screen::Item& c : calls) {
    int d = std::abs(c.y - anchor->y);
    if (d < best_d) {
      best = &c;
      best_d = d;
    }
  }
  return *best;
}

agent::Done _phone_tap(const std::string& what) {
  static const re::Pattern field_words(R"(\b(?:search|box|field|type|likh\w*|khaana|khana)\b)", re::I);
  std::vector<screen::Item> items = app_control::_phone_items();
  if (items.empty()) return {false, "I could not read your phone's screen, sir."};

  std::optional<screen::Item> hit = _call_icon_for(items, what);
  if (!hit) {
    std::vector<screen::Item> pool = items;
    bool narrowed = false;
    if (!field_words.search(what)) {
      std::vector<screen::Item> plain;
      for (const screen::Item& it : items)
        if (!text::contains(text::lower(it.kind), "edittext") && !calling::_is_search_box(it)) plain.push_back(it);
      if (!plain.empty()) {
        pool = std::move(plain);
        narrowed = true;
      }
    }
    hit = calling::_best_item(pool, what);
    if (!hit && narrowed) hit = calling::_best_item(items, what);
  }
  if (!hit)
    return {false, std::string(1, '\'')
                       .append(text::cut(text::strip(what), 40))
                       .append("' is not on your phone's screen, sir.")};

  try {
    phones::wake(_target());
    if (phones::count_ok(phones::tap(hit->x, hit->y, _target())) == 0)
      return {false, "I could not tap that on your phone, sir."};
  } catch (const std::exception& e) {
    return {false, "I could not tap that on your phone, sir. (" + text::cut(_printed(e), 60) + ")"};
  }
  if (calling::_is_search_box(*hit)) agent::_search_focus.set("at", agent::now_seconds());
  std::string label = !hit->text.empty() ? hit->text : what;
  return {true, "Tapped '" + text::cut(label, 40) + "' on your phone."};
}

}  // namespace messaging
