// Is a text really a message, and whose chat does an utterance name.
#include <algorithm>

#include "base/text.h"
#include "core/language/grammar/grammar.h"

namespace agent {

namespace {

constexpr std::string_view kFiller[] = {"baar", "bar", "bhai", "de",  "dena", "do",
                                        "ek",   "jara", "ji",  "kar", "karo", "na",
                                        "please", "plz", "to", "toh", "yaar", "zara"};
static_assert(std::size(kFiller) == 18 && std::ranges::is_sorted(kFiller));

// The filler words and the command, pointer and particle words of send commands.
constexpr std::string_view kNotAMessage[] = {
    "a",     "an",    "baar",  "band",  "bandh",  "bar",     "bhai",  "bhej",   "bhejdo", "bhejo",
    "bol",   "bola",  "bolo",  "close", "de",     "dena",    "dijiye", "do",    "ek",     "inko",
    "is",    "ise",   "iska",  "isko",  "jara",   "jawab",   "ji",    "jvab",   "kah",    "kaho",
    "kar",   "karke", "karo",  "keh",   "khatam", "khol",    "kholo", "ko",     "kro",    "likh",
    "likho", "me",    "mein",  "men",   "message", "msg",    "na",    "open",   "please", "plz",
    "reply", "ruk",   "send",  "stop",  "text",   "the",     "to",    "toh",    "type",   "unko",
    "us",    "use",   "uska",  "usko",  "wa",     "whatsapp", "yaar", "zara"};
static_assert(std::size(kNotAMessage) == 68 && std::ranges::is_sorted(kNotAMessage));

}  // namespace

const WordSet FILLER_WORD{kFiller};
const WordSet NOT_A_MESSAGE{kNotAMessage};

const re::Pattern& CMD_SHAPE_RE() {
  static const re::Pattern p(
      R"(^\s*(?:open|khol\w*|chalu|start|band|bandh|close|play|laga\w*|baja\w*|suna\w*|dikha\w*|press|daba\w*|skip|next|agla)\b|\b(?:khol\w*|band\s*kar\w*|bandh\s*kar\w*|laga\s*do|chalu\s*kar\w*|chala\s*do)\s*$)",
      re::I);
  return p;
}

const re::Pattern& CMD_THING_RE() {
  static const re::Pattern p(
      R"(\b(?:gaana|gana|gaane|song|video|youtube|yt|whatsapp|watsapp|insta|instagram|facebook|fb|telegram|chrome|browser|app|application|camera|gallery|settings)\b)",
      re::I);
  return p;
}

const re::Pattern& CMD_DO_RE() {
  static const re::Pattern p(
      R"(\b(?:khol\w*|open|band|bandh|close|chalu|start|stop|play|laga\w*|baja\w*|suna\w*|dikha\w*|hata\w*|skip|next|agla)\b)",
      re::I);
  return p;
}

const re::Pattern& CHAT_STOP() {
  static const re::Pattern p(
      R"(\b(?:open|kholo|kholna|khol|kholde|dikhao|dikhana|dikha|show|chat|chats|karo|karna|karke|kar|kro|kre|krna|do|de|dena|dijiye|diyo|please|plz|zara|jara|yaar|abhi|ek|bar|baar|mera|meri|mere|se|ki|ka|ke|ko|baat|lao|la|laa|nikal|nikalo|sath|with|the|of|me|my|in|into|inside|padho|padh|read|naya|naye|nya|new|check|dekho|dekh|kya|aaya|aya|kisne|unread|message|messages|msg|sab|saare|sare|notification)\b)",
      re::I);
  return p;
}

const re::Pattern& NOT_A_PERSON() {
  static const re::Pattern p(
      R"(\b(video|videos|gaana|gana|gaane|song|songs|movie|film|music|track|latest|naya|naye|new|reel|reels|status|story|stories)\b)",
      re::I);
  return p;
}

std::vector<std::string> _word_runs(std::string_view s) {
  static const re::Pattern word(R"([\w']+)");
  if (!text::is_ascii(s)) return word.findall(s);
  // ASCII by hand: \w is a letter, digit or _ there.
  std::vector<std::string> out;
  auto in_word = [](char c) { return text::is_ascii_word(c) || c == '\''; };
  for (size_t i = 0; i < s.size();) {
    if (!in_word(s[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && in_word(s[j])) ++j;
    out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool _is_junk_message(std::string_view msg) {
  std::vector<std::string> words = _word_runs(text::lower(msg));
  if (words.empty()) return true;
  if (std::all_of(words.begin(), words.end(),
                  [](const std::string& w) { return NOT_A_MESSAGE.contains(w); }))
    return true;
  if (words.size() > 4) return false;
  if (CMD_SHAPE_RE().search(msg)) return true;
  return CMD_THING_RE().search(msg) && CMD_DO_RE().search(msg);
}

std::string _chat_name(std::string_view orig) {
  static const re::Pattern not_name_char(R"([^\w\s&.'-])");
  static const re::Pattern spaces(R"(\s+)");
  std::string t = CHAT_STOP().sub(" ", orig);
  t = not_name_char.sub(" ", t);
  t = text::strip(spaces.sub(" ", t));
  if (NOT_A_PERSON().search(t)) return "";
  size_t n = text::len(t);
  return (n >= 2 && n <= 25) ? t : "";
}

}  // namespace agent
