// The messaging app in use: a message into the open chat, WhatsApp's search box, and opening or
// reading a person's chat.
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/router/rules.h"

namespace router {

ROUTER_PATTERN(CHAT_OPEN_VERB_RE, R"(\b(open|kholo|khol|kholna|kholde|dikhao|dikha|show|laao|lao)\b)", re::I)
ROUTER_PATTERN(CHAT_NOUN_RE, R"(\b(chat|chats|message|messages|msg|conversation|dm|dms)\b)", re::I)
ROUTER_PATTERN(READ_INTENT, R"((padh|read|naya|naye|new|check|dekh|kya\s*aaya|kisne|unread|message|msg))", re::I)
ROUTER_PATTERN(CLEAR_WORD_RE, R"((clear|cancel|hata|hato|saaf|khali))", re::NOFLAG)
ROUTER_PATTERN(SEARCH_FOR_RE, R"(^search\s+(.+)$)", re::I)
ROUTER_PATTERN(SEARCH_FOR2_RE, R"(^(.+?)\s+(?:ko\s+)?(?:search\s*karo|dhoondo|dhundo|dhoond\s*do)\s*$)", re::I)
ROUTER_PATTERN(EXCLUDED_CHAT_RE, R"((youtube|group|new chat))", re::NOFLAG)
ROUTER_PATTERN(CHAT_WORD_RE, R"(\bchat\b)", re::NOFLAG)


Step open_chat_rules(Turn& t) {
  // 1. A message into the open chat (a named person is the send rules' business).
  if (!text::contains(agent::_padded(t.low), " ko ") && seams::app_control->in_chat_context()) {
    std::optional<std::string> message = agent::_parse_open_send(t.orig);
    if (message && !message->empty()) {
      std::string name = seams::calling->message_is_name(*message);
      if (!name.empty()) {
        agent::_pending_send.update(json{{"contact", name}, {"at", agent::now_seconds()}});
        return answer("What should I send to " + name + ", sir?");
      }
      return answer(tool("send_to_open_chat", {{"message", *message}}));
    }
  }

  // 2. WhatsApp's search box: clear it, or search a person.
  if (seams::app_control->in_whatsapp_context()) {
    if (CLEAR_WORD_RE().search(t.low) && text::contains(t.low, "search")) return answer(tool("whatsapp_clear_search"));
    auto m = SEARCH_FOR_RE().search(t.orig);
    if (!m) m = SEARCH_FOR2_RE().search(t.orig);
    if (m) {
      std::string name = text::strip(m->group(1));
      if (size_t n = text::len(name); n >= 2 && n <= 30)
        return answer(tool("whatsapp_message", {{"to", name}, {"message", ""}}));
    }
  }

  // 3. Open a person's chat.
  if (CHAT_OPEN_VERB_RE().search(t.low) && CHAT_NOUN_RE().search(t.low) && !agent::READ_STRONG_RE().search(t.low) &&
      !EXCLUDED_CHAT_RE().search(t.low)) {
    std::string name = agent::_chat_name(t.orig);
    if (!name.empty()) return answer(tool("open_chat_with", {{"name", name}}));
  }

  // 4. The word chat: open the chat, or read it.
  if (CHAT_WORD_RE().search(t.low) && !EXCLUDED_CHAT_RE().search(t.low) &&
      (CHAT_OPEN_VERB_RE().search(t.low) || agent::READ_STRONG_RE().search(t.low) || seams::app_control->in_chat_context())) {
    std::string name = agent::_chat_name(t.orig);
    if (!name.empty()) {
      if (READ_INTENT().search(t.low)) return answer(tool("check_contact_messages", {{"name", name}}));
      return answer(tool("open_chat_with", {{"name", name}}));
    }
  }
  return pass();
}

}  // namespace router
