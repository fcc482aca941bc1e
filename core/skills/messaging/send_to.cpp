// Which messenger carries a message: the one the utterance names, else the one in front, else
// WhatsApp.
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/chat_apps_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/tables/tools.h"
#include "core/pc/pc.h"
#include "core/pc/whatsapp.h"
#include "core/skills/messaging/messaging.h"

namespace messaging {

namespace {

const std::vector<std::string> MESSENGERS = {"messenger", "facebook", "instagram", "linkedin", "telegram",
                                             "discord",   "slack",    "teams",     "signal"};

std::string send_open_chat(const std::string& message) {
  agent::ToolFn fn = agent::TOOLS.fn("send_to_open_chat");
  if (!fn) return std::string(agent::NOT_READY);
  return fn(json{{"message", message}});
}

// "telegram pe Tanvi ko ... bhejo": the parsers end the recipient at "ko", so the words that name
// the app stay in front of the name. The app is read from the whole utterance; its words are no
// part of the person's name, and a chat searched for with them is found nowhere.
std::string without_app_words(const std::string& who) {
  static const re::Pattern lead(
      R"(^(?:whats\s*app|wa|messenger|facebook|fb|instagram|insta|linkedin|telegram|discord|slack|teams|signal)\s+)"
      R"((?:pe|par|per|pr|me|mein|men|on|in)\s+(?=\S))",
      re::I);
  return lead.sub("", who, 1);
}

}  // namespace

std::string _named_app(std::string_view said) {
  static const re::Pattern wa(R"(\b(whatsapp|whats\s*app|wa)\b)");
  std::string low = text::lower(said);
  if (wa.search(low)) return "whatsapp";
  std::vector<std::pair<std::string, std::string>> keys;
  for (const std::string& m : MESSENGERS) keys.emplace_back(m, m);
  keys.emplace_back("fb", "facebook");
  keys.emplace_back("insta", "instagram");
  for (const auto& [key, name] : keys)
    if (re::search("\\b" + re::escape(key) + "\\b", low)) return name;
  return "";
}

std::string _front_messenger() {
  try {
    std::string title = text::lower(pc::front_window_title());
    if (text::contains(title, "whatsapp")) return "whatsapp";
    for (const std::string& m : MESSENGERS)
      if (text::contains(title, m)) return m;
  } catch (const std::exception&) {
  }
  return "";
}

std::string send_to(const std::string& who_said, const std::string& message, const std::string& said) {
  const std::string who = without_app_words(who_said);
  if (agent::_target_dev() == "phone") {
    std::string app = _named_app(said);
    if (app.empty()) app = _phone_front_messenger();
    if (!app.empty() && app != "whatsapp") return seams::chat_apps->phone_message_in_app(app, who, message, false);
    return whatsapp_message(who, message);
  }
  std::string app = _named_app(said);
  if (app.empty()) app = _front_messenger();
  if (app.empty() || app == "whatsapp") return whatsapp_message(who, message);
  // Only a chat that opened gets the message; typing into whatever chat was open before would
  // send it to someone else.
  pc::ChatOpened out = pc::open_chat(who);
  if (!out.opened) return out.said;
  agent::_last_contact.set("name", who);
  if (message.empty()) return out.said;
  return send_open_chat(message);
}

}  // namespace messaging
