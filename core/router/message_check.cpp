// Checking new messages: of a messaging service, or of one person.
#include "base/text.h"
#include "core/language/grammar/grammar.h"
#include "core/router/rules.h"

namespace router {

ROUTER_PATTERN(CHECK_WORD_RE, R"((check|dekh|padh|read|naya|naye|new|message|msg|inbox|notification|kisne))")
ROUTER_PATTERN(MESSAGE_WORD_RE, R"((message|msg|chat|bola|kaha|bheja))")
ROUTER_PATTERN(CHECK_TAIL_RE,
               R"(\s*(ka|ki|ke)?\s*(naya|naye|new)?\s*(message|msg|chat)?\s*(check|dekh|padh|read|kar\s*do|karo|kya|batao|bata).*$)")
ROUTER_PATTERN(LEADING_FILLER_RE, R"(^(vantorix|zara|please|plz|bhai|yaar|arre|ye|wo|uska|iska|ek|koi)\s+)")
ROUTER_PATTERN(LEFT_MESSAGE_RE, R"((message|msg|chat))")
// One pattern per service word, in the table's order.
ROUTER_PATTERN(SERVICE_RE, R"(\b(?:(whatsapp)|(watsapp)|(wa)|(linkedin)|(linkdin)|(facebook)|(fb)|(insta)|(instagram)|(gmail)|(email)|(mail))\b)")


namespace {

struct Service {
  std::string_view key, name;
};
constexpr Service kPlat[] = {
    {"whatsapp", "whatsapp"},   {"watsapp", "whatsapp"}, {"wa", "whatsapp"},          {"linkedin", "linkedin"},
    {"linkdin", "linkedin"},    {"facebook", "facebook"}, {"fb", "facebook"},         {"insta", "instagram"},
    {"instagram", "instagram"}, {"gmail", "gmail"},       {"email", "gmail"},         {"mail", "gmail"},
};

// The first service of the table that the text names as a whole word (table order, not word order).
std::optional<std::string_view> service_in(std::string_view low) {
  size_t first = std::size(kPlat);
  for (const re::Match& m : SERVICE_RE().finditer(low))
    for (size_t i = 0; i < std::size(kPlat); ++i)
      if (m.has(static_cast<int>(i + 1)) && i < first) first = i;
  if (first == std::size(kPlat)) return std::nullopt;
  return kPlat[first].name;
}

}  // namespace

Step message_check(Turn& t) {
  if (!CHECK_WORD_RE().search(t.low)) return pass();
  if (std::optional<std::string> m = agent::_parse_open_send(t.orig); m && !m->empty() && !starts_with_joiner(*m))
    return pass();

  if (std::optional<std::string_view> service = service_in(t.low))
    return answer(tool("check_messages", {{"app", std::string(*service)}}));

  if (!MESSAGE_WORD_RE().search(t.low)) return pass();
  std::string name = text::strip(CHECK_TAIL_RE().sub("", t.low, 1));
  name = text::strip(LEADING_FILLER_RE().sub("", name, 1));
  name = agent::_clean_name(name);
  if (LEFT_MESSAGE_RE().search(name)) name.clear();
  if (text::len(name) < 2) return pass();
  return answer(tool("check_contact_messages", {{"name", name}}));
}

}  // namespace router
