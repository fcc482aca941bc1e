// Messages to a person inside a phone messenger other than WhatsApp: the chat is opened by the
// chat search, then typed into and sent with the verified press; candidates become an offer.
#include <fmt/printf.h>

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/chat_apps/chat_apps.h"
#include "core/skills/messaging/messaging.h"

namespace chat_apps {

std::string _offer_people(const std::string& app, const std::vector<std::string>& names, const std::string& message) {
  agent::ChoicePending p;
  p.kind = "appchat";
  for (size_t i = 0; i < names.size() && i < 5; ++i) {
    p.labels.push_back(names[i]);
    // Everything the answer needs to send the message travels in the offer itself.
    p.data.push_back(nlohmann::ordered_json::array({app, names[i], message}));
  }
  p.at = agent::now_seconds();
  agent::choices()->set(p);
  std::string where = text::title(app);
  if (p.labels.size() == 1)
    return fmt::sprintf("Did you mean %s on %s, sir? Say yes or no.", p.labels[0].get<std::string>(), where);
  std::string out = fmt::sprintf("Which one on %s, sir? ", where);
  for (size_t i = 0; i < p.labels.size(); ++i)
    out += (i ? "   " : "") + fmt::sprintf("%d) %s", static_cast<int>(i + 1), p.labels[i].get<std::string>());
  return out + "   -- say the number.";
}

std::string _phone_finish_app_message(const std::string& app, const std::string& shown, const std::string& message) {
  agent::_last_contact.set("name", shown);
  std::string words = text::strip(message);
  if (words.empty()) return fmt::sprintf("%s's chat is open on %s on your phone, sir.", shown, text::title(app));
  return messaging::_phone_type_into_chat(words, shown);
}

std::string _phone_message_in_app(const std::string& app, const std::string& who, const std::string& message,
                                  bool exact) {
  auto [id, question] = app_control::_single_phone(app_control::_phone_target(""), "this message",
                                                   [app, who, message, exact] {
                                                     return _phone_message_in_app(app, who, message, exact);
                                                   });
  if (question) return *question;
  ChatSearch r = _phone_people(who, app, exact);
  if (r.status == "open") return _phone_finish_app_message(app, r.shown, message);
  if (r.status == "ask") return _offer_people(app, r.names, message);
  return r.sentence;
}

std::string _phone_open_chat(const std::string& name, const std::string& app) {
  std::string a = text::lower(app);
  if (a.empty()) a = messaging::_named_app(agent::_current.get_str("text"));
  if (a.empty()) a = messaging::_phone_front_messenger();
  if (a.empty() || a == "whatsapp" || a == "wa") return messaging::whatsapp_message(name, "");
  return _phone_message_in_app(a, name, "");
}

std::optional<std::string> _phone_app_message(const std::string& orig) {
  if (agent::_current.get_bool("question")) return std::nullopt;
  auto parsed = _parse_app_message(orig);
  if (!parsed) return std::nullopt;
  const auto& [app, cands] = *parsed;
  std::optional<std::string> first_reason;
  // Each candidate costs a whole search on the phone: one after another, stopping at the first
  // chat that opens or the first offer.
  for (const auto& [name, message] : cands) {
    ChatSearch r = _phone_people(name, app);
    if (r.status == "open") return _phone_finish_app_message(app, r.shown, message);
    if (r.status == "ask") return _offer_people(app, r.names, message);
    if (!first_reason) first_reason = r.sentence;
  }
  return first_reason;
}

}  // namespace chat_apps
