// Calls by name or number: a SIM call from the phone, a chat-app call on the phone, or a
// WhatsApp call from the PC. These tools only choose the road; dialling, the phone's contact
// search, the offers and the number question belong to the calling skills.
#include <fmt/printf.h>

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/whatsapp_pc_face.h"
#include "core/contacts/contacts.h"
#include "core/pc/pc.h"
#include "core/phones/phones.h"
#include "core/skills/calling/calling.h"
#include "core/skills/chat_apps/chat_apps.h"

namespace chat_apps {

namespace {

// Decimal digits of any script count, so a number read out in Devanagari is still a number.
std::u32string digits_of(std::string_view s) {
  std::u32string out;
  for (char32_t c : text::to_u32(s))
    if (text::isdecimal(c)) out.push_back(c);
  return out;
}

}  // namespace

std::string call_anyone(const std::string& who, const std::string& kind) {
  std::string want = text::lower(text::strip(kind));
  std::string raw = text::strip(who);
  if (raw.empty()) return "Who should I call, sir?";
  std::u32string digits = digits_of(raw);
  if (digits.size() < 10) digits = digits_of(agent::contacts()->resolve(raw));
  bool video = text::startswith(want, "vid");
  bool wa = video || text::startswith(want, "what") || text::startswith(want, "wa");
  bool number = digits.size() >= 10;
  if (!number && !wa && agent::_target_dev() == "phone") return calling::_call_on_phone(raw);
  if (wa && agent::_target_dev() == "phone") return calling::_whatsapp_call_on_phone(raw, video);
  if (number && !wa) {
    // A known number goes out as a SIM call from any connected phone, whatever the target.
    if (!phones::list_devices().empty()) return calling::_dial_on_phone(raw, text::to_utf8(digits));
    return fmt::sprintf(
        "I have %s's number but no phone is connected -- I cannot place a SIM call. Shall I use WhatsApp instead?", raw);
  }
  return whatsapp_call(raw, video);
}

std::string whatsapp_call(const std::string& name, bool video) {
  if (agent::_target_dev() == "phone") return calling::_whatsapp_call_on_phone(name, video);
  agent::_last_app.set("name", "whatsapp");
  std::string who = agent::contacts()->resolve(name);
  if (who.empty()) who = name;
  seams::CallPlaced out = pc::or_could_not(std::string(video ? "place the video call to " : "place the call to ") + who,
                                           [&] { return seams::whatsapp_pc->call(who, video); });
  if (out.placed) agent::_last_contact.set("name", who);
  return out.said;
}

std::string save_contact_number(const std::string& name, const std::string& number) {
  std::optional<std::string> saved = contacts::save_number(name, number);
  if (!saved || saved->empty()) return "The number did not go through, sir. Please say it again.";
  return fmt::sprintf("Yaad rakh liya: %s -> %s. Ab inhe seedha message ja payega.", name, *saved);
}

}  // namespace chat_apps
