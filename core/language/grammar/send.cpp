// Send commands: recipient and text, recipient alone, or text for the chat already open.
#include <algorithm>
#include <string>

#include "base/text.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/words.h"

namespace agent {

namespace {

constexpr std::string_view kTrailCmd[] = {
    "beje", "bhej", "bhejdo", "bheje", "bhejo", "bheze", "bol",  "bolo",
    "de",   "dena", "do",     "kar",   "karde", "kardo", "karo", "likh",
    "likho", "message", "msg", "na",   "send",  "text",  "wa",   "whatsapp"};
static_assert(std::size(kTrailCmd) == 24 && std::ranges::is_sorted(kTrailCmd));

constexpr std::string_view kReadWord[] = {
    "aaya", "aya",  "bata", "batao", "check", "dekh", "dekho", "dikha", "dikhao", "hai", "inbox",
    "kya",  "naya", "naye", "new",   "notification", "padh", "padho", "read", "suna", "sunao"};
static_assert(std::size(kReadWord) == 21 && std::ranges::is_sorted(kReadWord));

std::string str(std::string_view s) { return std::string(s); }

}  // namespace

const WordSet TRAIL_CMD{kTrailCmd};
const WordSet READ_WORD{kReadWord};

const re::Pattern& SEND_STRONG() {
  static const re::Pattern p(
      R"(\b(message|msg|whatsapp|whats\s*app|wa|text|send|bhejna|bhejen|bheje|bheze|beje|bhejo|bhejdo|bhej|bolo|bola|bolna|bol|kaho|kah|keh|likho|likh)\b)",
      re::I);
  return p;
}

// Recipient, ko, one to four send words, message.
const re::Pattern& SEND_RE() {
  static const re::Pattern p(str(R"(^(?P<who>.{2,30}?)\s+(?:ko|kho)\s+(?P<verbs>(?:)") +
                                 str(SEND_WORD) + R"()(?:\s+(?:)" + str(SEND_WORD) +
                                 R"()){0,3})\s+(?P<msg>.+)$)",
                             re::I);
  return p;
}

// English order: command word, optional to/ko and possessive, one-token recipient, message.
const re::Pattern& SEND_RE2() {
  static const re::Pattern p(
      R"(^(?:message|msg|whatsapp|wa|text)\s+(?:(?:to|ko)\s+)?(?:(?:my|your|mere|mera|meri|apne|apni|hamare|humare)\s+)?(?P<who>\S+)\s+(?P<msg>.+)$)",
      re::I);
  return p;
}

// Hindi order: recipient, ko, message, then the verb phrase and its courtesy tail.
const re::Pattern& SEND_RE3() {
  static const re::Pattern p(
      R"(^(?P<who>.{2,30}?)\s+(?:ko|kho)\s+(?P<msg>.+?)\s+(?P<verbs>(?:bhej\s*do|bhejdo|bhejna|bhejen|bheje|bheze|beje|bhejo|bhej|send|likh\s*do|likho|likh|bol\s*do|bolo|bol|kaho|keh\s*do|keh|text|message\s*kar(?:o|do|\s*do)?|msg\s*kar(?:o|do|\s*do)?|message|msg))(?:\s+(?:do|de|dena|dijiye|na|ji|bhai|yaar|please|plz))*\s*[.!?]*$)",
      re::I);
  return p;
}

const re::Pattern& SEND_NOARG_RE() {
  static const re::Pattern p(
      str(R"(^(?P<who>.{2,30}?)\s+(?:ko|kho)\s+(?P<verbs>(?:)") + str(SEND_WORD) +
          R"()(?:\s+(?:)" + str(SEND_WORD) +
          R"()){0,3})(?:\s+(?:bhai|bhaiya|yaar|yar|ji|bro|please|plz|zara|jara|na|to|toh))*\s*[.!?]*$)",
      re::I);
  return p;
}

const re::Pattern& OPEN_SEND_RE() {
  static const re::Pattern p(
      R"(^(?:(?:is|ise|isko|isme|ismein|us|use|usko|inko|unko|iska|uska)\s+)?(?:send|bhejo|bhejdo|bhej|message|msg|whatsapp|wa|text|reply|jawab|jvab|bolo|bol|likho|likh|kaho|keh|type)(?:\s+(?:a|an|the|ek|is|isme|ismein|message|msg|karo|karke|kar|kro|do|de|dena|me|men|mein|par|pe|per|pr|bolo|bol|likho|likh|kaho|keh|to|ko|send|bhejo|bhejdo|bhej|text|whatsapp|wa|reply|jawab))*\s+(?P<msg>.+)$)",
      re::I);
  return p;
}

const re::Pattern& OPEN_ONLY_RE() {
  static const re::Pattern p(
      R"(^(?:open|kholo|khol|kholna|kholde|khole|chalu|chaalu|chaloo|start|launch|dikhao|dikha|show)(?:\s+(?:kar|karo|kro|karde|kardo|do|de|dena|di|dijiye|diye|abhi|jara|zara|isko|ise|usko|use|na|to))*\s*$)",
      re::I);
  return p;
}

const re::Pattern& READ_STRONG_RE() {
  static const re::Pattern p(R"(\b(padho|padh|read|naya|naye|new|check|kisne|unread)\b)", re::I);
  return p;
}

bool _is_read_request(std::string_view msg) {
  std::vector<std::string> words = _word_runs(text::lower(msg));
  if (words.empty() || words.size() > 4) return false;
  bool any_read = false;
  for (const std::string& w : words) {
    bool read = READ_WORD.contains(w);
    if (!read && !FILLER_WORD.contains(w)) return false;
    any_read = any_read || read;
  }
  return any_read;
}

std::optional<std::pair<std::string, std::string>> _parse_send(std::string_view orig) {
  static const re::Pattern connector(
      R"(^(?:ki|ke|ko|to|that|saying|say|bol|bolo|likh|likho|and\s+say|with)\s+)", re::I);
  static const re::Pattern non_word(R"([^\w])");

  // The first and third shapes need "ko" (or "kho") between blanks after the recipient.
  bool ko = _may_hold_word(orig, {"ko", "kho"});
  std::optional<re::Match> m;
  if (ko) m = SEND_RE().match(orig);
  // A recipient followed only by light verbs is no send ("Tarun ko do minute me aata hu").
  if (m && !SEND_STRONG().search(m->group("verbs"))) m.reset();
  if (!m) {
    m = SEND_RE2().match(orig);
    if (m && NOT_A_NAME.contains(text::lower(m->group("who")))) m.reset();
  }
  if (!m && ko) {
    m = SEND_RE3().match(orig);
    if (m) {
      // Message before the verb is a loose shape: only a recipient someone knows confirms it.
      std::string w = text::strip(m->group("who"));
      bool ok = !READ_STRONG_RE().search(m->group("msg")) &&
                (_known_contact(w) || _split_recipients(w) || _phone_knows(w));
      if (!ok) m.reset();
    }
  }
  if (!m) return std::nullopt;

  std::string who = text::strip(m->group("who"));
  if (NOT_A_NAME.contains(text::lower(who))) return std::nullopt;
  std::string msg = text::strip(m->group("msg"));
  msg = text::strip(connector.sub("", msg, 1));
  std::vector<std::string> words = text::split(msg);
  while (words.size() > 1 && TRAIL_CMD.contains(non_word.sub("", text::lower(words.back()))))
    words.pop_back();
  msg = text::join(words, " ");
  if (who.empty() || msg.empty()) return std::nullopt;
  if (text::len(who) > 30) return std::nullopt;
  if (_is_read_request(msg)) return std::nullopt;
  if (_is_junk_message(msg)) return std::nullopt;
  return std::make_pair(who, msg);
}

std::optional<std::string> _parse_send_noargs(std::string_view orig) {
  if (!_may_hold_word(orig, {"ko", "kho"})) return std::nullopt;
  auto m = SEND_NOARG_RE().match(orig);
  if (!m) return std::nullopt;
  if (!SEND_STRONG().search(m->group("verbs"))) return std::nullopt;
  if (READ_STRONG_RE().search(orig)) return std::nullopt;
  std::string name = _clean_name(m->group("who"));
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> _parse_open_send(std::string_view orig) {
  static const re::Pattern connector(R"(^(?:ki|ke|that)\s+)", re::I);
  static const re::Pattern messenger(
      R"(^(whatsapp|whats|wa|insta|instagram|fb|facebook|telegram|messenger)$)", re::I);

  auto m = OPEN_SEND_RE().match(orig);
  if (!m) return std::nullopt;
  std::string msg = text::strip(m->group("msg"));
  msg = text::strip(connector.sub("", msg, 1));
  if (msg.empty()) return std::nullopt;
  if (OPEN_ONLY_RE().match(msg)) return std::nullopt;
  // "whatsapp Tarun" names a chat to open; nothing is sent.
  std::vector<std::string> words = text::split(orig);
  if (words.size() == 2 && messenger.match(words[0])) return std::nullopt;
  if (_is_read_request(msg)) return std::nullopt;
  if (_is_junk_message(msg)) return std::nullopt;
  return msg;
}

}  // namespace agent
