// The open-chat tools: a text into the chat already open, a named person's chat in the
// messaging app in front. A person named in the user's own words always wins over whatever
// chat happens to be open.
#include <fmt/printf.h>

#include "base/regex.h"
#include "base/text.h"
#include "base/trace.h"
#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/agent/whatsapp_pc_face.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/language/tables/words.h"
#include "core/pc/pc.h"
#include "core/pc/whatsapp.h"
#include "core/skills/chat_apps/chat_apps.h"
#include "core/skills/messaging/messaging.h"

namespace chat_apps {

std::string _named_recipient(std::string_view said) {
  static const re::Pattern recipient(
      R"(^(?:(?:ok|okay|bro|bhai|please|plz|vantorix|hey)\s+)*(?P<who>[a-z][a-z' .]{1,30}?)\s+ko\s+)", re::I);
  auto m = recipient.match(text::strip(said));
  if (!m) return "";
  std::string who = text::strip(m->group("who"), " .");
  std::string low = text::lower(who);
  if (who.empty() || agent::NOT_A_NAME.contains(low) || agent::NAME_SKIP.contains(low)) return "";
  if (seams::phone_apps->phone_app_in(low)) return "";
  if (agent::SEND_STRONG().search(who) || agent::READ_STRONG_RE().search(who)) return "";
  return who;
}

std::string send_to_open_chat_untraced(const std::string& message) {
  std::string shown = text::cut(text::strip(message), 40);
  if (agent::_is_junk_message(message))
    return fmt::sprintf("'%s' sounds like a command, not a message -- I sent NOTHING. Please tell me what to send.",
                        shown);
  std::string said = agent::_current.get_str("text");
  if (!said.empty() && !messaging::_from_user(message, said))
    return fmt::sprintf(
        "You did not ask me to send '%s' -- I sent NOTHING. Please say the message and I will send it.", shown);
  if (std::string who = _named_recipient(said); !who.empty()) return messaging::whatsapp_message(who, message);
  if (std::string name = seams::calling->message_is_name(message); !name.empty()) {
    agent::_pending_send.update({{"contact", name}, {"at", agent::now_seconds()}});
    return fmt::sprintf("What should I send to %s, sir?", name);
  }
  if (agent::_target_dev() == "phone") return messaging::_phone_type_into_chat(message);
  return pc::or_could_not("send the message", [&] { return seams::whatsapp_pc->send_open_chat(message); });
}

// Traced here rather than at the tool table, as every traced tool is.
std::string send_to_open_chat(const std::string& message) {
  return trace::call("agent.send_to_open_chat", [&] { return send_to_open_chat_untraced(message); }, message);
}

std::string open_chat_with_untraced(const std::string& name) {
  std::string said = agent::_current.get_str("text");
  if (!messaging::_name_from_user(name, said)) return messaging::_wrong_name_reply(name, said);
  if (agent::_target_dev() == "phone") return _phone_open_chat(name);
  std::string title;
  try {
    title = text::lower(pc::front_window_title());
  } catch (const std::exception&) {
    title.clear();
  }
  if (title.empty() || text::contains(title, "whatsapp")) return messaging::whatsapp_message(name, "");
  // The opener says whether the chat opened: a failed opening must not become the person the
  // next "send it" goes to, whatever words its sentence uses.
  pc::ChatOpened out = pc::open_chat(name);
  if (out.opened) agent::_last_contact.set("name", name);
  return out.said;
}

std::string open_chat_with(const std::string& name) {
  return trace::call("agent.open_chat_with", [&] { return open_chat_with_untraced(name); }, name);
}

}  // namespace chat_apps
