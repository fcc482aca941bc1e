// Wake word and chatter at the front of an utterance.
#include "base/text.h"
#include "core/language/grammar/grammar.h"

namespace agent {

const re::Pattern& WAKE_RE() {
  static const re::Pattern p(
      R"(^(?:hey\s+|ok\s+|okay\s+|arre\s+|are\s+)?(?:vantorix|vantorex|vantorax|vantoran|vanto|ostrel)\b[\s,.:;-]*)",
      re::I);
  return p;
}

// A chatter word followed by ko/ka/ki/ke is the recipient ("bhai ko message bhejo"), not an opener.
const re::Pattern& CHATTER_RE() {
  static const re::Pattern p(
      R"(^(?:(?:bro|by|bhai|bhaiya|yaar|yar|arre|are|hey|ok|okay|sun|suno|acha|achcha|accha|abe|oye|jaake|jake|ja\s*ke|jaa\s*ke|chal|chalo)\b(?!\s+(?:ko|ka|ki|ke)\b)[\s,.:;-]*)+)",
      re::I);
  return p;
}

std::string _strip_wake(std::string_view text) {
  std::string t = text::strip(text);
  // Both patterns hold only at the front, so a text without them is not copied again.
  auto cut = [&t](const re::Pattern& p) {
    std::optional<re::Match> m = p.match(t);
    if (m) t = text::strip(std::string_view(t).substr(static_cast<size_t>(m->end())));
    return m.has_value();
  };
  bool woke = cut(WAKE_RE());
  // Wake word once more: "arre yaar vantorix, ..." has its name behind the chatter. A text
  // nothing was cut from is the one the first try already failed on.
  if (cut(CHATTER_RE()) || woke) cut(WAKE_RE());
  return t;
}

std::string _clean_name(std::string_view name) {
  static const re::Pattern particle(R"(\s+(?:ko|ka|ki|ke|se|ko\s*bhi)\s*$)", re::I);
  std::string n = text::strip(name);
  n = text::strip(CHATTER_RE().sub("", n, 1));
  n = text::strip(particle.sub("", n, 1));
  return n;
}

}  // namespace agent
