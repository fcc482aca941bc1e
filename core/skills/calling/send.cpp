// A chat message from the phone: the chat opens from the click-to-chat link with the message in
// its box, and the verified Send press decides whether it went. A lone unusual word (likely
// misheard) is read back first.
#include <atomic>

#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/messaging_face.h"
#include "core/agent/neighbours.h"
#include "core/agent/repair_face.h"
#include "core/language/tables/vocab.h"
#include "core/language/tables/words.h"
#include "core/phones/phones.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/internal.h"
#include "settings/config.h"

namespace calling {

namespace {

// One-shot leave to send an odd text: true only during the send a yes started.
std::atomic<bool> g_msg_ok{false};

}  // namespace

std::string _chat_link(std::string_view digits, std::string_view message) {
  std::string base = text::rstrip(config::get_str("whatsapp_link_base_url", "https://wa.me"), "/");
  std::string link = base + "/" + std::string(digits);
  if (!message.empty()) link += "?text=" + agent::url_quote(message);
  return link;
}

bool _odd_message(std::string_view message) {
  std::string m = text::strip(message, " .!?,");
  if (m.empty() || text::split(m).size() != 1 || text::len(m) < 4 || !text::isalpha(m)) return false;
  std::string low = text::lower(m);
  if (agent::GREETING_WORDS.contains(low) || agent::COMMON_WORDS.contains(low) || agent::KNOWN_WORDS.contains(low))
    return false;
  try {
    return !seams::repair->name_token(low);
  } catch (const std::exception&) {
    return true;
  }
}

std::optional<std::string> _pending_msg_answer(std::string_view low) {
  agent::Record& p = agent::_pending_msg;
  if (p.get_str("message").empty() || agent::now_seconds() - p.get_num("at") > agent::life::PENDING_MSG)
    return std::nullopt;
  std::string said(low);
  if (agent::YES_RE().match(said)) {
    std::string who = p.get_str("who"), number = p.get_str("number"), message = p.get_str("message");
    p.reset();
    struct Leave {
      Leave() { g_msg_ok = true; }
      ~Leave() { g_msg_ok = false; }
    } leave;
    return _send_on_phone(who, number, message);
  }
  if (agent::NO_RE().match(said)) {
    p.reset();
    return "Okay, sir -- nothing sent. Tell me the message again.";
  }
  return std::nullopt;
}

std::string _send_on_phone(const std::string& who, const std::string& number, const std::string& message) {
  auto [target, ask] = one_phone(seams::app_control->phone_target(""), "this message",
                                 [who, number, message] { return _send_on_phone(who, number, message); });
  if (ask && !ask->empty()) return *ask;
  if (!target || target->empty()) return "No phone is connected, sir.";

  std::string digits = _ascii_digits(number);
  if (digits.size() < 10) return "I do not have a usable number for " + who + ", sir.";
  std::string body = text::strip(message);
  if (_odd_message(message) && !g_msg_ok) {
    agent::_pending_msg.update({{"who", who}, {"number", number}, {"message", body}, {"at", agent::now_seconds()}});
    return "Send '" + text::cut(body, 40) + "' to " + who + ", sir? Say yes or no.";
  }
  phones::PhoneResults done = phones::open_url(_chat_link(digits, body), *target);
  if (phones::count_ok(done) == 0) return "I could not open WhatsApp on your phone, sir.";

  agent::_last_contact.set("name", who);
  seams::repair->contact_used(who);
  agent::_last_app.update({{"name", "whatsapp"}, {"pkg", "com.whatsapp"}, {"where", "phone"}, {"at", agent::now_seconds()}});
  if (body.empty()) return who + "'s chat is open on your phone, sir.";
  if (seams::messaging->press_send(who, body).first)
    return "Sent to " + who + " on your phone, sir: " + text::repr(text::cut(body, 60)) + ".";
  return who + "'s chat is open on your phone with the message ready, sir. Tap send.";
}

}  // namespace calling
