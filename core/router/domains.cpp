// A spoken web address, choosing the phone, closing all tabs, closing a dialog.
#include "core/language/grammar/grammar.h"
#include "core/router/rules.h"

namespace router {

ROUTER_PATTERN(OPEN_VERB_RE, R"(\b(open|kholo|khol|chalo|chal|dikhao|dikha|visit|jao|ja|le\s*chal|search|dhoondo|lagao|laga)\b)")
ROUTER_PATTERN(PHONE_WORD_RE, R"(\b(phone|mobile|device)\b)")
ROUTER_PATTERN(CHOICE_WORD_RE, R"(\b(konsa|kaunsa|kaun|which|badlo|badal|change|select|chuno|choose|list)\b)")
ROUTER_PATTERN(ALL_WORD_RE, R"(\b(sare|saare|sab|sabhi|all|har)\b)")
ROUTER_PATTERN(TAB_WORD_RE, R"(\b(tab|tabs|type|tap|taab)\b)")
ROUTER_PATTERN(CLOSE_WORD_RE, R"(\b(band|close|bandh|hata|khatam)\b)")
ROUTER_PATTERN(CANCEL_WORD_RE, R"(\b(cancel)\b)")
ROUTER_PATTERN(DIALOG_WORD_RE, R"((popup|dialog|box))")
ROUTER_PATTERN(DIALOG_CLOSE_RE, R"((band|close|hata))")


Step domain_rules(Turn& t) {
  // 1. A web address spelled out, with an open verb.
  if (OPEN_VERB_RE().search(t.low)) {
    if (std::optional<std::string> domain = agent::_spoken_domain(t.orig)) {
      std::optional<std::string> site = agent::_known_site(*domain);
      return answer(tool("open_website", {{"site", site && !site->empty() ? *site : *domain}}));
    }
  }
  // 2. Choose the phone: the words as said, phone word included.
  if (PHONE_WORD_RE().search(t.first_low()) && CHOICE_WORD_RE().search(t.first_low())) return answer(tool("phone_choose"));
  // 3. Close all tabs.
  if (ALL_WORD_RE().search(t.low) && TAB_WORD_RE().search(t.low) && CLOSE_WORD_RE().search(t.low))
    return answer(tool("close_all_tabs"));
  // 4. Close a dialog.
  if (CANCEL_WORD_RE().search(t.low) || (DIALOG_WORD_RE().search(t.low) && DIALOG_CLOSE_RE().search(t.low)))
    return answer(tool("close_dialog"));
  return pass();
}

}  // namespace router
