// Phone-mode command grammar: scroll, type-here, play-in-app and in-app message commands; the
// in-app search parse; and the place words of a taught routine.
#include <algorithm>

#include <fmt/printf.h>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/chat_apps_face.h"
#include "core/agent/frame.h"
#include "core/agent/repair_face.h"
#include "core/agent/tables/tools.h"
#include "core/agent/text_types.h"
#include "core/agent/web_face.h"
#include "core/language/tables/vocab.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace phone_apps {

const re::Pattern& SONG_WORD_RE() {
  static const re::Pattern p(R"(\b(?:gaana|gana|gaane|gane|song|songs|track|bajao|baja\s*do|sunao|suna\s*do)\b)", re::I);
  return p;
}

MaybeText _phone_scroll_or_type(const std::string& orig, const std::string& low) {
  if (agent::_current.get_bool("question")) return std::nullopt;
  if (MaybeText d = seams::repair->scroll_direction(low)) return _skill("phone_scroll", json{{"direction", *d}});
  std::string txt = _type_here_text(orig);
  if (!txt.empty()) {
    agent::Done typed = seams::app_control->phone_type_text(txt, "");
    if (typed.done) return fmt::sprintf("Typed '%s' on your phone.", text::cut(txt, 40));
    return typed.said;
  }
  if (auto play = _parse_play_on_app(low))
    return _skill("phone_play_on", json{{"query", play->second}, {"app", play->first}});
  return seams::chat_apps->phone_app_message(orig);
}

namespace {

const std::string SEARCH_VERB = "(?:search|serch|dhoondo|dhundo|dhoond|dhund|find|khojo|khoj)";

struct Place {
  std::string name;
  re::Pattern pat;
};

const std::vector<Place>& places() {
  static const std::vector<Place> all = [] {
    static const std::vector<std::string> fixed = {
        "google", "youtube", "amazon",   "flipkart", "play store", "playstore", "spotify", "instagram",
        "google maps", "maps", "myntra", "meesho",   "ajio",       "snapdeal",  "bigbasket", "swiggy",
        "jiomart", "chrome",  "whatsapp", "telegram", "facebook",   "wikipedia"};
    std::vector<std::string> names;
    for (const std::string& n : fixed)
      if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    for (const agent::TableEntry& e : agent::APP_PACKAGES) {
      std::string k(e.key);
      if (std::find(names.begin(), names.end(), k) == names.end()) names.push_back(k);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return text::len(a) > text::len(b); });
    std::vector<Place> out;
    for (const std::string& n : names) {
      if (text::len(n) < 3) continue;
      out.push_back({n, re::Pattern(R"((?:\b(?:on|in|at)\s+)?\b)" + re::escape(n) +
                                    R"(\b\s*(?:app|application)?\s*(?:pe|par|pr|per|mein|me|main|on|in|ke\s+andar|ke\s+ander)?\b)")});
    }
    return out;
  }();
  return all;
}

std::string trim_q(const std::string& s) {
  static const re::Pattern spaces(R"(\s+)");
  return text::strip(spaces.sub(" ", s), " ,.-");
}

}  // namespace

std::pair<MaybeText, MaybeText> _parse_phone_search(const std::optional<std::string>& orig) {
  static const re::Pattern verb_word(R"(\b)" + SEARCH_VERB + R"(\b)");
  static const re::Pattern re1(
      R"(^(?:(?:ok|okay|please|plz|zara|jara|bhai|bro|vantorix|or|aur|ab|to|toh|so|and|acha|accha)\s+)*)" + SEARCH_VERB +
          R"(\s+(?:for\s+|karo\s+|kar\s+)?(?P<q>.+?)\s*[.!?]*$)",
      re::I);
  static const re::Pattern re2(
      R"(^(?P<q>.+?)\s+(?:ko\s+)?)" + SEARCH_VERB +
          R"(\s*(?:kar\s*(?:do|de|na)?|karo|kare|karen|karein|kariye|kr|kro|do|de|karde|kardo|maro|mar)?\s*(?:na|bro|bhai|please|plz|yaar|ji)?\s*[.!?]*$)",
      re::I);
  static const re::Pattern lead(R"(^(?:for|about|ke\s+liye)\s+)", re::I);
  static const re::Pattern trail(R"(\s+(?:ke\s+liye|ka|ki|ke)$)", re::I);
  static const re::Pattern dont_open(R"((?:\b[\w']+\s+){0,4}?\b(?:mat|na|nahi)\s+(?:khol\w*|open|kar\w*)\b)", re::I);
  static const re::Pattern filler(
      R"(\b(?:website|site|link|page|kar|karo|kr|kro|search|isko|usko|ise|use|ye|wo|it|this|that|yahan|wahan|mein|me|pe|par)\b)",
      re::I);
  const std::pair<MaybeText, MaybeText> none{std::nullopt, std::nullopt};
  std::string t = text::strip(orig.value_or(""));
  std::string low = text::lower(t);
  if (!verb_word.search(low)) return none;
  std::string app;
  for (const Place& p : places()) {
    auto m = p.pat.search(low);
    if (!m) continue;
    app = p.name;
    // The match's offsets are those of the lower-cased text; a text whose lower case changes its
    // length (a few non-Latin capitals) is cut in lower case instead.
    const std::string& from = low.size() == t.size() ? t : low;
    std::string cut =
        from.substr(0, static_cast<size_t>(m->start())) + " " + from.substr(static_cast<size_t>(m->end()));
    t = text::strip(cut);
    low = text::lower(t);
    break;
  }
  if (SONG_WORD_RE().search(low) && app.empty()) return none;
  auto m = re1.match(t);
  if (!m) m = re2.match(t);
  if (!m) return none;
  std::string q = trim_q(m->group("q"));
  q = text::strip(lead.sub("", q, 1));
  q = text::strip(trail.sub("", q, 1));
  q = dont_open.sub(" ", q);
  q = filler.sub(" ", q);
  q = trim_q(q);
  if (text::len(q) < 2 && !app.empty()) {
    if (MaybeText subject = seams::web->fresh_subject(600.0)) q = seams::web->product_of(*subject);
  }
  if (text::len(q) < 2 || text::len(q) > 60) return none;
  return {q, app};
}

std::string _strip_where(const std::optional<std::string>& text_in, const std::string& recipe_name) {
  static const re::Pattern splitter(R"([^\w]+)");
  static const Words fixed = {"whatsapp", "youtube", "insta", "facebook", "messenger", "instagram",
                              "mobile",   "yt",      "fb",    "phone",    "wa"};
  Words words;
  for (const std::string& w : splitter.split(text::lower(recipe_name)))
    if (!w.empty() && std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  for (const std::string& w : fixed)
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  std::stable_sort(words.begin(), words.end(),
                   [](const std::string& a, const std::string& b) { return text::len(a) > text::len(b); });
  std::vector<std::string> escaped;
  for (const std::string& w : words) escaped.push_back(re::escape(w));
  std::string alt = text::join(escaped, "|");
  re::Pattern leading(R"(^\s*(?:)" + alt + R"()\s*(?:pe|per|par|pr|pay|mein|me|main|on)?\s+)", re::I);
  re::Pattern trailing(R"([\s,]*(?:)" + alt + R"()\s*(?:pe|per|par|pr|pay|mein|me|main|on)?[\s.!]*$)", re::I);
  re::Pattern after_verb(R"(\b(kar(?:o|do|de)?|bhej(?:o|do|de|na)?|likh(?:o|do|de)?|de|do)\s+(?:)" + alt +
                             R"()\s*(?:pe|per|par|pr|pay|mein|me|main|on)\b)",
                         re::I);
  std::string orig = text_in.value_or("");
  std::string s = leading.sub("", orig, 1);
  s = trailing.sub("", s, 1);
  s = after_verb.sub(R"(\1)", s);
  s = text::strip(s);
  return s.empty() ? orig : s;
}

}  // namespace phone_apps
