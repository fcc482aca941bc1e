// The chat-app message tool: the person and the words must have been said this turn; then the
// person is resolved without a guess (on the phone's contact list, or through the contacts book
// and WhatsApp Desktop's search) and the message goes out, or the candidates are offered.
#include "base/text.h"
#include "base/trace.h"
#include "core/agent/frame.h"
#include "core/agent/whatsapp_pc_face.h"
#include "core/language/grammar/grammar.h"
#include "core/agent/neighbours.h"
#include "core/contacts/contacts.h"
#include "core/pc/pc.h"
#include "core/pc/whatsapp.h"
#include "core/skills/calling/calling.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"

namespace messaging {

std::string _whatsapp_on_phone(const std::string& to, const std::string& message) {
  std::string who = contacts::kin(to);
  std::string raw = text::strip(to);
  if (auto sure = calling::_phone_sure_pick(raw, who)) return calling::_send_on_phone(sure->first, sure->second, message);

  std::vector<calling::Candidate> got = calling::_phone_matches_for(raw).second;
  if (got.empty() && !calling::_refresh_phone_contacts().empty()) got = calling::_phone_matches_for(raw).second;

  const calling::Candidate* exact = nullptr;
  int exacts = 0;
  for (const calling::Candidate& c : got)
    if (c.score >= calling::EXACT) {
      exact = &c;
      ++exacts;
    }
  if (exacts == 1) return calling::_send_on_phone(exact->name, exact->number, message);

  if (!got.empty()) {
    std::vector<std::string> names, numbers;
    for (const calling::Candidate& c : got) {
      names.push_back(c.name);
      numbers.push_back(c.number);
    }
    calling::_offer_contacts(who, names, numbers, message, "phone", "message");
    return agent::_contact_question(names, "message");
  }

  size_t n = calling::phone_contacts().size();
  if (n == 0)
    return "Phone mode is on, sir, but I could not read the contact list from your phone. Say 'pc mode on' to use "
           "WhatsApp on the computer.";
  return "No one like '" + who + "' is in your phone's " + std::to_string(n) +
         " contacts, sir. Please say the name again, or say 'pc mode on'.";
}

std::string whatsapp_message_untraced(const std::string& to_given, const std::string& message) {
  agent::_last_app.set("name", "whatsapp");
  std::string said = agent::_current.get_str("text");

  if (!_name_from_user(to_given, said)) return _wrong_name_reply(to_given, said);
  if (!text::strip(message).empty() && !text::strip(said).empty() && !_from_user(message, said)) {
    agent::_pending_send.update({{"contact", to_given}, {"at", agent::now_seconds()}});
    return "What should I send to " + to_given + ", sir?";
  }
  if (agent::_target_dev() == "phone") return _whatsapp_on_phone(to_given, message);

  std::string to = contacts::kin(to_given);
  if (contacts::digit_count(to) >= 10 || contacts::is_known(to)) {
    agent::_last_contact.set("name", to);
    return seams::whatsapp_pc->send(to, message);
  }
  std::optional<std::vector<std::string>> options = seams::whatsapp_pc->contact_options(contacts::search_term(to));
  if (!options) return seams::whatsapp_pc->send(to, message);
  if (options->empty()) return "No contact like '" + to + "' was found on WhatsApp, sir.";
  if (options->size() == 1) {
    agent::_last_contact.set("name", (*options)[0]);
    return seams::whatsapp_pc->send((*options)[0], message);
  }
  calling::_offer_contacts(to, *options, {}, message, "pc", "message");
  std::string items;
  for (size_t i = 0; i < options->size(); ++i)
    items += (i ? "   " : "") + std::to_string(i + 1) + ") " + (*options)[i];
  return "Which one, sir? " + items + "   -- say the number.";
}

// Traced here rather than at the tool table, so its direct callers write its lines too.
std::string whatsapp_message(const std::string& to, const std::string& message) {
  return trace::call(
      "agent.whatsapp_message",
      [&] {
        return pc::or_could_not(pc::sending_to(to, message), [&] { return whatsapp_message_untraced(to, message); });
      },
      to, message);
}

}  // namespace messaging
