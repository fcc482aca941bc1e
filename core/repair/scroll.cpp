// A command that is nothing but a scroll, and which way it goes.
#include "base/regex.h"
#include "base/text.h"
#include "core/language/tables/words.h"
#include "core/repair/repair.h"

namespace repair {

namespace {

// The words a bare scroll command may hold besides its scroll and direction words.
const re::Pattern& SCROLL_REST_RE() {
  static const re::Pattern p(
      R"(\b(?:scroll|scrol|skrol|scrolling|up|upar|uper|oopar|top|down|neeche|niche|nichey|bottom|the|screen|page|list|kar|karo|kr|kro|karde|kardo|do|de|na|ok|okay|bro|bhai|please|plz|zara|jara|thoda|aur|ab|to|ek|baar|bar|phir|se|on|in|my|phone|mobile|ko|pe|par|it|this|yaar|ja|jao|chal|chalo|dikha|dikhao|little|bit|more|a|again|side|taraf|ki|vantorix)\b)",
      re::I);
  return p;
}

// Verbs that make a bare direction word a scroll ("thoda upar karo").
const re::Pattern& SCROLL_VERB_RE() {
  static const re::Pattern p(R"(\b(?:kar|karo|kr|kro|karde|kardo|ja|jao|chal|chalo|dikha|dikhao|aur|thoda)\b)",
                             re::I);
  return p;
}

}  // namespace

std::optional<std::string> _scroll_direction(const std::string& low) {
  std::string t = text::strip(low);
  if (t.empty() || text::split(t).size() > 7) return std::nullopt;
  bool has_word = agent::SCROLL_WORD_RE().search(t).has_value();
  bool up = agent::SCROLL_UP_RE().search(t).has_value();
  bool down = agent::SCROLL_DOWN_RE().search(t).has_value();
  if (!has_word && !up && !down) return std::nullopt;
  std::string rest = SCROLL_REST_RE().sub(" ", t);
  for (char& c : rest)
    if (!(c >= 'a' && c <= 'z') && c != ' ') c = ' ';
  if (!text::split(rest).empty()) return std::nullopt;
  if (!has_word && !SCROLL_VERB_RE().search(t)) return std::nullopt;
  return std::string(up && !down ? "up" : "down");
}

}  // namespace repair
