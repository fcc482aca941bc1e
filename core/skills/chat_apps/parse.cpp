// Commands that concern a person inside a named phone messenger other than WhatsApp: a message
// to send ("send hi to Karan on instagram") or a chat to open ("open karan chat on instagram").
// WhatsApp has its own road and is not in the app table, so it is never claimed here.
#include "base/regex.h"
#include "base/text.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/words.h"
#include "core/skills/chat_apps/chat_apps.h"

namespace chat_apps {

namespace {

struct AppWord {
  std::string_view word;
  std::string_view key;
};
constexpr AppWord MSG_APP_WORDS[] = {
    {"instagram", "instagram"}, {"insta", "instagram"}, {"telegram", "telegram"},
    {"messenger", "messenger"}, {"snapchat", "snapchat"},
};

const std::vector<re::Pattern>& app_phrases() {
  static const std::vector<re::Pattern> pats = [] {
    std::vector<re::Pattern> out;
    for (const AppWord& w : MSG_APP_WORDS)
      out.emplace_back(std::string(R"(\b(?:(?:on|in)\s+)?)") + std::string(w.word) +
                       R"(\b(?:\s+(?:app|pe|par|pr|per|mein|me|main|on|in|ke\s+andar)\b)*)");
    return out;
  }();
  return pats;
}

struct Found {
  std::string app;
  std::string t;    // the utterance with the app phrase cut out
  std::string low;  // the whole utterance lower-cased, app phrase and all
};

Found find_app(std::string_view orig) {
  Found f;
  f.t = text::strip(agent::_strip_wake(orig));
  f.low = text::lower(f.t);
  // The patterns are ASCII, so an ASCII-only lowering keeps every byte where it was and the
  // match can be cut out of the original at the same offsets.
  std::string spots = text::ascii_lower(f.t);
  const std::vector<re::Pattern>& pats = app_phrases();
  for (size_t i = 0; i < pats.size(); ++i) {
    auto m = pats[i].search(spots);
    if (!m) continue;
    f.app = std::string(MSG_APP_WORDS[i].key);
    f.t = f.t.substr(0, static_cast<size_t>(m->start())) + " " + f.t.substr(static_cast<size_t>(m->end()));
    break;
  }
  return f;
}

std::string tidy(std::string_view s) { return text::strip(text::normalize_spaces(s), " ,."); }

}  // namespace

Candidates _cands(std::string_view rest) {
  static const re::Pattern polite(R"((?:\s+(?:bro|bhai|please|plz|yaar|ji))+\s*$)", re::I);
  std::vector<std::string> w = text::split(polite.sub("", text::strip(rest)));
  Candidates out;
  auto join = [&](size_t from, size_t to) {
    std::vector<std::string> part(w.begin() + static_cast<long>(from), w.begin() + static_cast<long>(to));
    return text::join(part, " ");
  };
  if (w.size() >= 3) out.emplace_back(join(0, 2), join(2, w.size()));
  if (w.size() >= 2) out.emplace_back(w[0], join(1, w.size()));
  return out;
}

std::optional<std::pair<std::string, Candidates>> _parse_app_message(std::string_view orig) {
  static const re::Pattern send_word(R"(\bsend\b)");
  static const re::Pattern open_words(R"(\b(?:open|kholo|khol|kholke|khol\s*kar)\b)", re::I);
  static const re::Pattern joiners(R"(\b(?:and|aur|phir|fir|then)\b)", re::I);
  static const re::Pattern lead_in(
      R"(^(?:(?:ok|okay|bro|bhai)\s+)*(?:(?:message|messages|dm|direct)\s+)*(?:send\s+)?(?:a\s+)?)", re::I);
  static const re::Pattern to_form(R"(^(?:(?:message|msg|dm|text)\s+)?to\s+(?P<rest>.+)$)", re::I);
  static const re::Pattern word_form(R"(^(?:message|msg|dm|text)\s+(?:ko\s+)?(?P<rest>.+)$)", re::I);
  static const re::Pattern to_name(R"(^(?P<msg>.+?)\s+to\s+(?P<who>.+)$)", re::I);

  Found f = find_app(orig);
  if (f.app.empty() || !agent::SEND_STRONG().search(f.low)) return std::nullopt;
  bool had_send = static_cast<bool>(send_word.search(f.low));

  std::string t = tidy(joiners.sub(" ", open_words.sub(" ", f.t)));
  t = text::strip(lead_in.sub("", t, 1));
  if (t.empty()) return std::nullopt;

  if (auto m = to_form.match(t)) {
    Candidates c = _cands(m->group("rest"));
    if (!c.empty()) return std::pair{f.app, c};
  }
  if (auto sent = agent::_parse_send(t)) {
    std::string name = agent::_clean_name(sent->first);
    return std::pair{f.app, Candidates{{name.empty() ? sent->first : name, sent->second}}};
  }
  if (auto m = word_form.match(t)) {
    Candidates c = _cands(m->group("rest"));
    if (!c.empty()) return std::pair{f.app, c};
  }
  if (had_send) {
    if (auto m = to_name.match(t))
      return std::pair{f.app, Candidates{{text::strip(m->group("who")), text::strip(m->group("msg"))}}};
  }
  if (auto name = agent::_parse_send_noargs(t)) return std::pair{f.app, Candidates{{*name, ""}}};
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> _parse_app_chat(std::string_view orig) {
  static const re::Pattern chat_word(R"(\b(?:chat|chats|dm|conversation)\b)");
  static const re::Pattern noise(
      R"(\b(?:open|kholo|kholna|khol|dikhao|dikha|show|chat|chats|dm|conversation|ki|ka|ke|ko|with|the|of|please|plz|bro|bhai|kar|karo|do|de|wali|wala|meri|mera|my)\b)",
      re::I);
  Found f = find_app(orig);
  if (f.app.empty() || !chat_word.search(f.low)) return std::nullopt;
  std::string name = tidy(noise.sub(" ", f.t));
  size_t n = text::len(name);
  if (n < 2 || n > 30 || agent::NOT_A_NAME.contains(text::lower(name))) return std::nullopt;
  return std::pair{f.app, name};
}

}  // namespace chat_apps
