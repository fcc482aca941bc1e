// The spoken requests to change or list the voices, in English and Hinglish.
#include <filesystem>
#include <system_error>

#include "base/regex.h"
#include "base/text.h"
#include "core/speech/voices.h"

namespace voices {
namespace {

const re::Pattern& VOICE_RE() {
  static const re::Pattern p(R"(\b(?:voice|voices|a{1,2}[wv]a{1,2}[zj])\b)", re::I);
  return p;
}

const re::Pattern& NOT_RE() {
  static const re::Pattern p(
      R"(\b(?:call|calls|message|messages|msg|note|notes|record|recording|search|type|typing|text|mail|send|bhej|bhejo|bhejna|kam|kum|zyada|jyada|badha|badhao|badhaa|tez|dheere|dhire|loud|louder|quiet|volume|mute|unmute|slow|slower|fast|faster|speed|mic|microphone|sun|suna|suno|suni|listen|hear|recorder|changer|open|khol|kholo|band)\b)",
      re::I);
  return p;
}

const re::Pattern& CHANGE_RE() {
  static const re::Pattern p(
      R"(\b(?:change|switch|set|use|make|try|select|pick|choose|badlo|badal|badl|badaldo|lagao|laga|lga|lgao|lagado|rakho|rakh|chahiye|chaiye|chaahiye|chalao|chala|kar\s*do|kr\s*do|karo|kro|de\s*do|speak|talk|sound|please|plz|pls)\b)",
      re::I);
  return p;
}

const re::Pattern& LIST_RE() {
  static const re::Pattern p(
      R"(\b(?:which|what|kaun|kon|konsi|kaunsi|kitni|options?|list|available|batao|bata|bta|dikhao|show)\b)", re::I);
  return p;
}

const std::map<std::string, std::string>& NAMES() {
  static const std::map<std::string, std::string> m = {
      {"ava", "ava"},         {"eva", "ava"},        {"aava", "ava"},         {"emily", "emily"},
      {"emili", "emily"},     {"emely", "emily"},    {"emilie", "emily"},     {"sonia", "sonia"},
      {"sonya", "sonia"},     {"soniya", "sonia"},   {"neerja", "neerja"},    {"nirja", "neerja"},
      {"neeraja", "neerja"},  {"niraja", "neerja"},  {"prabhat", "prabhat"},  {"prabhaat", "prabhat"},
      {"parbhat", "prabhat"}, {"eleven", "eleven"},  {"elevenlabs", "eleven"}, {"elevenlab", "eleven"},
  };
  return m;
}

const std::vector<std::pair<re::Pattern, std::string>>& KINDS() {
  static const std::vector<std::pair<re::Pattern, std::string>> k = {
      {re::Pattern(R"(\bamerican\b)", re::I), "ava"},
      {re::Pattern(R"(\birish\b)", re::I), "emily"},
      {re::Pattern(R"(\b(?:british|london)\b)", re::I), "sonia"},
      {re::Pattern(R"(\b(?:indian|desi|hindustani)\b)", re::I), "neerja"},
      {re::Pattern(
           R"(\b(?:male|man|boy|ladka|ladke|mard|purani|purana|old|robot|robotic|pehle\s+wali|pehli\s+wali)\b)",
           re::I),
       "prabhat"},
      {re::Pattern(R"(\b(?:female|woman|girl|lady|ladki|aurat|mahila)\b)", re::I), "ava"},
  };
  return k;
}

// Runs of the letters a to z, in order.
std::vector<std::string> latin_words(const std::string& t) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : t) {
    if (c >= 'a' && c <= 'z') {
      cur.push_back(c);
    } else if (!cur.empty()) {
      out.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

}  // namespace

std::optional<Intent> parse_command(std::string_view raw) {
  std::string t = text::lower(text::strip(raw));
  if (t.empty() || text::len(t) > 90) return std::nullopt;
  if (!VOICE_RE().search(t) || NOT_RE().search(t)) return std::nullopt;
  auto words = latin_words(t);
  for (const auto& w : words)
    if (auto it = NAMES().find(w); it != NAMES().end()) return Intent{"set", it->second};
  bool verb = CHANGE_RE().search(t).has_value();
  if (verb || words.size() <= 3)
    for (const auto& [p, key] : KINDS())
      if (p.search(t)) return Intent{"set", key};
  if (verb || LIST_RE().search(t)) return Intent{"list", ""};
  return std::nullopt;
}

void _warm_commands() {
  for (const re::Pattern* p : {&VOICE_RE(), &NOT_RE(), &CHANGE_RE(), &LIST_RE()}) (void)p->groups();
  (void)KINDS().size();
}

std::optional<std::string> handle(std::string_view text_in) {
  auto intent = parse_command(text_in);
  if (!intent) return std::nullopt;
  std::string cur = current().key;
  if (intent->action == "list") {
    std::vector<std::string> names;
    for (const auto& k : ORDER) names.push_back(first_name(k));
    std::string now = PRESETS.count(cur) ? "the " + first_name(cur) + " voice" : "a custom voice";
    std::string last = names.back();
    names.pop_back();
    return "I can speak in the " + text::join(names, ", ") + " or " + last + " voice -- right now I am using " + now +
           ". Just say 'change voice to' and a name.";
  }
  const std::string& key = intent->key;
  if (key == "eleven" && !eleven_cfg())
    return std::string(
        "ElevenLabs is not set up yet, sir -- paste your free ElevenLabs key in VOICE & CONTROLS, and I will switch "
        "to it.");
  if (key == cur && _saved() == key) return "I am already using the " + first_name(key) + " voice, sir.";
  try {
    choose(key);
  } catch (const std::system_error&) {  // filesystem_error is one
    return std::string("I could not save the new voice, sir. Please try again.");
  }
  if (key == "prabhat") return std::string("Back to my old voice, sir.");
  return "Done, sir. I am " + _me() + ", now with the " + first_name(key) + " voice. How do I sound?";
}

}  // namespace voices
