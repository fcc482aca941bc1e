// The spoken chat-app call command: who to call, and whether by video or voice.
#include "base/regex.h"
#include "base/text.h"
#include "core/skills/calling/calling.h"

namespace calling {

namespace {

const re::Pattern& VCALL_RE1() {
  static const re::Pattern p(
      R"(^(?:(?:ok|okay|please|plz|bro|bhai|hey|vantorix)\s+)*(?:open\s+)?(?:whatsapp\s+|wa\s+)?(?P<kind>video|voice|audio|whatsapp|wa)\s*call\s+(?:to\s+|ko\s+)?(?P<who>.+?)(?:\s+(?:ko|par|pe|pr|se|kar|karo|kr|kro|lagao|laga|lga|do|de|karde|kardo|please|plz|bro|bhai|na|ji))*\s*[.!?]*$)",
      re::I);
  return p;
}

const re::Pattern& VCALL_RE2() {
  static const re::Pattern p(
      R"(^(?:(?:ok|okay|please|plz|bro|bhai|hey|vantorix)\s+)*(?:open\s+)?(?:whatsapp\s+(?:pe|par|se|mein)?\s*)?(?P<who>.+?)\s+(?:ko|se|par|pe|pr)\s+(?:whatsapp\s+(?:pe|par|se)?\s*)?(?P<kind>video|voice|audio|whatsapp|wa)\s*call\s*(?:kar\s*(?:do|de|na)?|karo|kr|kro|lagao|laga|lga|do|de|karde|kardo|milao)?\s*(?:na|bro|bhai|please|plz|ji)?\s*[.!?]*$)",
      re::I);
  return p;
}

const re::Pattern& VCALL_RE3() {
  static const re::Pattern p(
      R"(^(?:(?:ok|okay|please|plz|bro|bhai|hey|vantorix)\s+)*(?:(?:in|on)\s+whatsapp\s+)*whatsapp\s*(?:pe|par|se|mein|me|on|in)?\s*(?P<kind>video\s+|voice\s+|audio\s+)?call\s*(?:kar|karo|kr|kro|lagao|laga|lga|do|de|karde|kardo|milao)?\s+(?:to\s+)?(?P<who>.+?)\s*(?:\s+(?:ko|ke|se|par|pe|please|plz|bro|bhai|na|ji))*\s*[.!?]*$)",
      re::I);
  return p;
}

}  // namespace

std::pair<std::optional<std::string>, std::optional<std::string>> _parse_video_call(std::string_view orig) {
  static const re::Pattern gate(R"(\b(?:video|voice|audio|whatsapp|wa)\s*(?:pe|par|se|mein|me|on|in)?\s*call\b)", re::I);
  static const re::Pattern rejected(R"(\b(?:log|logs|history|missed|record|recording|back)\b)", re::I);
  static const re::Pattern possessive(R"(^(?:my|mera|meri|mere|apne|apni)\s+)", re::I);
  static const re::Pattern bare(R"((?:whatsapp|wa|phone|mobile))", re::I);
  const std::pair<std::optional<std::string>, std::optional<std::string>> none;

  std::string t = text::strip(orig);
  if (!gate.search(t) || rejected.search(t)) return none;
  std::optional<re::Match> m = VCALL_RE1().match(t);
  if (!m) m = VCALL_RE2().match(t);
  if (!m) m = VCALL_RE3().match(t);
  if (!m) return none;
  std::string who = possessive.sub("", text::strip(m->group("who"), " ,.-"), 1);
  if (who.empty() || text::len(who) > 30 || bare.fullmatch(who)) return none;
  std::string kind = text::lower(text::strip(m->group("kind")));
  return {who, kind == "video" ? "video" : "voice"};
}

}  // namespace calling
