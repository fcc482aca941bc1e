#include "core/live/policy.h"

#include <algorithm>

#include "base/pyprint.h"
#include "base/regex.h"
#include "base/similarity.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/language/tables/words.h"

namespace live {

const std::set<std::string, std::less<>> READ_ONLY_TOOLS = {
    "contact_exists", "contact_number",      "page_answer",     "pc_find_file",    "pc_list_apps",    "pc_list_windows",
    "phone_count",    "phone_find_contact", "phone_inventory", "phone_list_apps", "see_screen",      "web_answer"};
const std::set<std::string, std::less<>> SLOW_TOOLS = {"build_website",  "contact_exists",   "find_in_app",
                                                       "page_answer",    "pc_task",          "shop_add_to_cart",
                                                       "update_website", "vision_task",      "write_document"};
const std::set<std::string, std::less<>> CONFIRM_TOOLS = {
    "ai_call",    "ai_reply",   "call_anyone",      "pc_delete_file", "phone_call",      "save_contact_number",
    "send_reply", "send_to_open_chat", "shop_add_to_cart", "whatsapp_call", "whatsapp_message"};
const std::vector<std::pair<std::string, std::string>> NAME_KEYS = {
    {"whatsapp_message", "to"}, {"call_anyone", "who"},  {"whatsapp_call", "name"},
    {"ai_call", "who"},         {"open_chat_with", "name"}, {"phone_call", "number"}};

namespace {

// Sorted keys at every level; nlohmann's plain json keeps its objects sorted by key.
std::string sorted_dump(const json& j) {
  nlohmann::json plain = nlohmann::json::parse(j.dump());
  std::string s = plain.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Python's json.dumps separators: ", " and ": " outside strings.
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  bool in_str = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    out += c;
    if (in_str) {
      if (c == '\\') out += s[++i];
      else if (c == '"') in_str = false;
    } else if (c == '"') {
      in_str = true;
    } else if (c == ',' || c == ':') {
      out += ' ';
    }
  }
  return out;
}

// A value as text: texts as they are, empty or false values as "", others printed.
std::string as_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (!agent::truthy(v)) return "";
  return pyprint::str(v);
}

std::string arg_text(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key)) return "";
  return as_text(args[key]);
}

bool in_range(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

int token_range(char32_t c) {
  if (c >= 'a' && c <= 'z') return 1;
  if (in_range(c, 0x0900, 0x097F)) return 2;
  if (in_range(c, 0x0A00, 0x0A7F)) return 3;
  if (in_range(c, 0x3040, 0x30FF)) return 4;
  return 0;
}

std::vector<std::string> tokens(const std::string& t) {
  std::vector<std::string> out;
  std::u32string cur;
  int kind = 0;
  for (char32_t c : text::to_u32(t)) {
    int k = token_range(c);
    if (k != kind && !cur.empty()) {
      out.push_back(text::to_utf8(cur));
      cur.clear();
    }
    kind = k;
    if (k) cur += c;
  }
  if (!cur.empty()) out.push_back(text::to_utf8(cur));
  return out;
}

using Words = std::set<std::string, std::less<>>;

const Words NO_WORDS = {"cancel", "chhodo", "chodo", "mat", "na", "nahi", "nahin", "nhi", "no", "nope", "ruk", "rukja",
                        "ruko", "stop", "wait", "कैंसल", "नही", "नहीं", "ना", "मत", "रुक", "रुको", "ਨਹੀਂ", "ਨਾ",
                        // negations: "do not send" must not read as a yes
                        "not", "never", "dont"};
const Words NA_TAG_BEFORE = {"bhej", "bhejdo", "bhejo", "daal", "dal", "dalo", "de", "dena", "do", "hai", "hain",
                             "he", "ho", "hoga", "hogi", "kar", "karde", "kardo", "karo", "raha", "rahe", "rahi",
                             "sakta", "sakte", "sakti", "tha", "thi", "कर", "करो", "डाल", "था", "थी", "दे", "दो",
                             "भेजो", "रहा", "रही", "रहे", "है", "हैं", "हो"};
const Words YES_WORDS = {"bhej", "bhejde", "bhejdo", "bhejo", "bilkul", "chalao", "confirm", "confirmation", "confirmed",
                         "conform", "done", "ha", "haa", "haan", "haanji", "han", "hanji", "ji", "karde", "kardo",
                         "karo", "ok", "okay", "okey", "pakka", "pakki", "proceed", "sahi", "send", "sure", "theek",
                         "thik", "yeah", "yep", "yes", "yess", "yup", "ओके", "कंफर्म", "कन्फर्म", "करदो", "करो",
                         "जी", "ठीक", "पक्का", "बिलकुल", "बिल्कुल", "भेज", "भेजदो", "भेजो", "यस", "सही", "हा",
                         "हाँ", "हाँजी", "हां", "हांजी", "ਠੀਕ", "ਭੇਜ", "ਹਾਂ", "ਹਾਂਜੀ", "はい"};
const std::vector<std::string> YES_PHRASES = {"kar do",  "kar de",  "bhej do", "bhej de", "go ahead", "send it",
                                              "कर दो",   "कर दे",   "भेज दो",  "भेज दे",  "daal do",  "dal do",
                                              "daal de", "dal de",  "डाल दो",  "डाल दे"};
const Words YES_WEAK = {"chalo", "go", "kar", "karo", "kr", "laga", "lagade", "lagado", "lagao",
                        "कर", "चलो", "लगा", "लगाओ", "ਕਰ", "ਕਰੋ"};
const Words ASSENT_WORDS = {"bhej", "bhejde", "bhejdo", "bhejo", "chala", "chalao", "daba", "dabao", "de", "dede",
                            "do", "jaldi", "kar", "karde", "kardo", "karo", "khol", "kholo", "kr", "kro", "laga",
                            "lagade", "lagao", "send", "कर", "करदो", "करो", "खोल", "चला", "जल्दी", "दबा", "दे",
                            "दो", "भेज", "भेजो", "लगा", "लगाओ"};

// A phrase standing as whole words: no token letter right before or after it.
bool has_phrase(const std::string& t, const std::string& phrase) {
  std::size_t at = 0;
  while ((at = t.find(phrase, at)) != std::string::npos) {
    bool left = true, right = true;
    if (at > 0) {
      std::u32string before = text::to_u32(t.substr(0, at));
      left = before.empty() || token_range(before.back()) == 0;
    }
    std::size_t end = at + phrase.size();
    if (end < t.size()) {
      std::u32string after = text::to_u32(t.substr(end));
      right = after.empty() || token_range(after.front()) == 0;
    }
    if (left && right) return true;
    ++at;
  }
  return false;
}

const re::Pattern& BEFORE_KO_RE() {
  static const re::Pattern p(
      R"(^(?:(?:ok|okay|acha|achha|accha|vantorix|bhai|yaar|yar|suno|sun|aur)\W+)*(?P<n>[a-z][a-z .'-]{1,40}?)\s+(?:ko|ku)\s+(?:ek\s+)?(?:message|msg|msj|call|video|voice|whatsapp|phone|fon|bol|bolo|puchh|pooch))",
      re::I);
  return p;
}

const re::Pattern& CMD_RISKY_RE() {
  static const re::Pattern p(
      R"(\b(?:message|msg|messages|bhej\w*|send|reply|call|calling|cart|buy|kharid\w*|order|pay|payment|checkout|delete|mita\w*|remove|uninstall)\b)",
      re::I);
  return p;
}

// Telling someone something, or putting a call through, waits like a message does.
const re::Pattern& CMD_SPEAK_RE() {
  static const re::Pattern p(
      R"(\b(?:bol|bolo|bola|bolna|kaho|kah|keh)\b|\b(?:phone|fon)\s+(?:lagao|laga\s+do|karo|kar\s+do|milao)\b)", re::I);
  return p;
}

const re::Pattern& RISKY_GOAL_RE() {
  static const re::Pattern p(
      R"(\b(?:cart|buy|order|checkout|pay|payment|purchase|send|message|whatsapp|bhej\w*|call|delete|remove|uninstall|mita\w*|kharid\w*)\b)",
      re::I);
  return p;
}

const re::Pattern& PICK_RE() {
  static const re::Pattern p(
      R"(\d|\b(?:ek|teen|char|chaar|paanch|one|two|three|four|five|first|second|third|pehl\w*|doosr\w*|dusr\w*|teesr\w*|tisr\w*|chauth\w*|last|aakhri|option|wala|wali|wale)\b|^\W*do\W*$|\bnumber\s+do\b|\bdo\s+(?:number|wala|wali)\b|एक|तीन|चार|पांच|पहल|दूसर|तीसर|वाला|वाली)",
      re::I);
  return p;
}

std::vector<std::string> latin_runs(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c >= 'a' && c <= 'z') {
      cur += c;
    } else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

std::string call_key(const std::string& name, const json& args) {
  return name + ":" + sorted_dump(args.is_object() ? args : json::object());
}

json fix_name(const std::string& tool, const json& args, const std::string& heard) {
  auto it = std::find_if(NAME_KEYS.begin(), NAME_KEYS.end(), [&](const auto& p) { return p.first == tool; });
  if (it == NAME_KEYS.end() || heard.empty() || !args.is_object()) return args;
  const std::string& key = it->second;
  std::string cur = text::strip(arg_text(args, key.c_str()));
  static const re::Pattern number(R"([+\d\s-]+)");
  if (cur.empty() || number.fullmatch(cur)) return args;
  auto m = BEFORE_KO_RE().search(text::strip(heard));
  if (!m) return args;
  std::string full = text::strip(m->group("n"), " ,.");
  std::vector<std::string> words = latin_runs(text::lower(full));
  std::vector<std::string> cw = latin_runs(text::lower(cur));
  if (cw.empty() || words.size() <= cw.size()) return args;
  for (const auto& c : cw) {
    bool close = std::any_of(words.begin(), words.end(), [&](const std::string& w) { return similarity::ratio(c, w) >= 0.6; });
    if (!close) return args;
  }
  json out = args;
  out[key] = full;
  return out;
}

bool noise_heard(const std::string& s) {
  int noise = 0, known = 0;
  for (char32_t c : text::to_u32(text::strip(s))) {
    if (in_range(c, 0xAC00, 0xD7AF) || in_range(c, 0x3040, 0x30FF) || in_range(c, 0x4E00, 0x9FFF) ||
        in_range(c, 0x0600, 0x06FF) || in_range(c, 0x0400, 0x04FF) || in_range(c, 0x0E00, 0x0E7F))
      ++noise;
    if (in_range(c, 'A', 'Z') || in_range(c, 'a', 'z') || in_range(c, 0x0900, 0x097F) || in_range(c, 0x0A00, 0x0A7F))
      ++known;
  }
  return noise >= 2 && noise > known;
}

bool _final(const std::string& result) {
  std::string r = text::lower(text::strip(result));
  if (r.empty() || text::endswith(r, "?")) return false;
  if (text::contains(r, "say the number") || text::contains(r, "say yes or no")) return false;
  return !text::startswith(r, {"not done", "i could not", "i did not", "that did not"});
}

std::string _plain(const std::string& t) {
  static const re::Pattern dandas("[।॥]");
  return dandas.sub(" ", t);
}

std::optional<std::string> yes_no(const std::string& text_in) {
  std::string t = text::strip(text::lower(text_in));
  if (t.empty()) return std::nullopt;
  std::vector<std::string> toks = tokens(_plain(t));
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const std::string& w = toks[i];
    bool no = NO_WORDS.count(w) > 0;
    if ((w == "na" || w == "ना") && i > 0 && NA_TAG_BEFORE.count(toks[i - 1])) no = false;
    if (w == "don" && i + 1 < toks.size() && toks[i + 1] == "t") no = true;
    if (no) return "no";
  }
  for (const auto& w : toks)
    if (YES_WORDS.count(w)) return "yes";
  for (const auto& p : YES_PHRASES)
    if (has_phrase(t, p)) return "yes";
  if (toks.size() <= 4)
    for (const auto& w : toks)
      if (YES_WEAK.count(w)) return "yes";
  return std::nullopt;
}

bool assent(const std::string& text_in) {
  std::string t = text::lower(text_in);
  auto yn = yes_no(t);
  if (yn) return *yn == "yes";
  for (const auto& w : tokens(_plain(t)))
    if (ASSENT_WORDS.count(w)) return true;
  return false;
}

bool needs_yes(const std::string& name, const json& args_in, const std::string& heard) {
  json a = args_in.is_object() ? args_in : json::object();
  if (name == "vantorix_command") {
    std::string cmd = arg_text(a, "command");
    return CMD_RISKY_RE().search(cmd) || agent::CALL_WORD_RE().search(cmd) || CMD_SPEAK_RE().search(cmd);
  }
  if (name == "contact_pick") {
    json opts = json::array();
    try {
      opts = agent::_pending_contact.get("options", json::array());
    } catch (const std::exception&) {
      // an unreadable offer has no options
    }
    if (!opts.is_array() || opts.empty()) return false;
    if (PICK_RE().search(heard)) return false;
    return !(opts.size() == 1 && yes_no(heard) == std::optional<std::string>("yes"));
  }
  if (name == "whatsapp_message") return !text::strip(arg_text(a, "message")).empty();
  if (name == "phone_press_key") {
    std::string key = text::strip(text::lower(arg_text(a, "key")));
    if (key == "call" || key == "5") return true;
  }
  if (CONFIRM_TOOLS.count(name)) return true;
  if (name == "pc_task" || name == "vision_task") return static_cast<bool>(RISKY_GOAL_RE().search(arg_text(a, "goal")));
  return false;
}

}  // namespace live
