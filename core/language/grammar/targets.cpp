// The app an opening command names and the thing a click command points at.
#include <algorithm>

#include "base/text.h"
#include "core/language/grammar/grammar.h"

namespace agent {

namespace {

constexpr TableEntry kAppSpell[] = {
    {"krome", "chrome"},       {"crome", "chrome"},         {"kroam", "chrome"},
    {"spotifi", "spotify"},    {"sotify", "spotify"},       {"watsapp", "whatsapp"},
    {"whatsap", "whatsapp"},   {"watsap", "whatsapp"},      {"notpad", "notepad"},
    {"notpaid", "notepad"},    {"kalkuletar", "calculator"}, {"calculater", "calculator"},
    {"setting", "settings"}};

const re::Pattern& app_verb_re() {
  static const re::Pattern p(R"(\b)" + std::string(APP_VERB) + R"(\b)", re::I);
  return p;
}

}  // namespace

const StrTable APP_SPELL{kAppSpell};

const re::Pattern& CLICK_TRIGGER() {
  static const re::Pattern p(R"(\b(click|klik|tap|dabao|daba|dabana|press)\b)", re::I);
  return p;
}

const re::Pattern& CLICK_CMD() {
  static const re::Pattern p(
      R"(\b(?:uspe|ispe|usme|isme|wahan|yahan|udhar|idhar|click|klik|tap|dabao|daba|dabana|dabaa|press|karo|kar|kr|kro|do|de|on|the|pe|par|upar|uper|niche|neeche|side|left|right|wale|wala|wali|zara|jara|bhai|yaar|please|plz|aur|phir|ab|to|toh|ek|baar|bar)\b)",
      re::I);
  return p;
}

std::string _blank_others(std::string_view s, const re::Pattern& others, std::string_view keep) {
  static const re::Pattern spaces(R"(\s+)");
  if (!text::is_ascii(s)) return spaces.sub(" ", others.sub(" ", s));
  // ASCII by hand: \w is a letter, digit or _ there, and \s a blank, so every run of characters
  // that are none of those nor in `keep` (white space included) becomes one space.
  auto kept = [keep](char c) { return text::is_ascii_word(c) || keep.find(c) != std::string_view::npos; };
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (kept(c))
      out.push_back(c);
    else if (out.empty() || out.back() != ' ')
      out.push_back(' ');
  return out;
}

std::string _clean_app(std::string_view x) {
  static const re::Pattern noise(R"(\b)" + std::string(APP_NOISE) + R"(\b)", re::I);
  static const re::Pattern junk(R"([^\w\p{M}\s&+.-])");
  std::string s = text::strip(_blank_others(noise.sub(" ", x), junk, "&+.-"));
  s = text::lower(text::strip(text::strip(s, ".-")));
  if (auto fixed = APP_SPELL.get(s)) return *fixed;
  return s;
}

std::optional<std::string> _app_target(std::string_view orig) {
  static const re::Pattern before_verb(R"(^(.+?)\s+\b)" + std::string(APP_VERB) + R"(\b)", re::I);
  std::string t = text::strip(orig);
  std::vector<std::string> cands;
  std::vector<re::Match> verbs = app_verb_re().finditer(t);
  if (verbs.empty()) return std::nullopt;  // the text before a verb needs a verb too
  for (const re::Match& m : verbs) cands.push_back(_clean_app(std::string_view(t).substr(m.end())));
  // Hinglish puts the verb last: "youtube kholo".
  if (auto m = before_verb.search(t)) cands.push_back(_clean_app(m->group(1)));
  std::erase_if(cands, [](const std::string& c) { return text::len(c) < 2; });
  if (cands.empty()) return std::nullopt;
  // Fewest words, then fewest characters; the earliest candidate on a full tie.
  auto key = [](const std::string& c) { return std::make_pair(text::split(c).size(), text::len(c)); };
  return *std::min_element(cands.begin(), cands.end(),
                           [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
}

std::optional<std::string> _click_target(std::string_view orig) {
  static const re::Pattern junk(R"([^\w\p{M}\s&'.\-])");
  if (!CLICK_TRIGGER().search(orig)) return std::nullopt;
  std::string s = text::strip(_blank_others(CLICK_CMD().sub(" ", orig), junk, "&'.-"));
  if (text::len(s) < 3) return std::nullopt;
  return s;
}

}  // namespace agent
