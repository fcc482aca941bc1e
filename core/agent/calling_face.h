#pragma once
// What other subsystems call of the calling skills: the target phone's own contacts, reading a
// chat-app call or an AI-held call request, and the answers to the call, message and contact
// offers they left open.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/agent/face.h"

namespace seams {

// (name, number) rows of the phone's contacts.
using PhoneContactRows = std::vector<std::pair<std::string, std::string>>;
// (first, second) of a parse; no value in both when the text is not the parser's.
using MaybePair = std::pair<std::optional<std::string>, std::optional<std::string>>;

struct Calling {
  // The target phone's contact list, read afresh when `fresh`; empty when it cannot be read.
  Slot<PhoneContactRows(bool fresh)> phone_contacts;
  // The phone's contacts matching a spoken name, best first, at most `limit`.
  Slot<PhoneContactRows(std::string_view name, int limit)> phone_contact_matches;
  // (who, "video" or "voice") of a chat-app call command.
  Slot<MaybePair(const std::string& text)> parse_video_call;
  // (who, goal) of a request to let the assistant hold a call.
  Slot<MaybePair(const std::string& text)> parse_ai_call;
  // The answer (lower case) to an open call confirmation: its sentence, or no value.
  Slot<std::optional<std::string>(const std::string& low)> pending_call_answer;
  // The answer (lower case) to an open message confirmation: its sentence, or no value.
  Slot<std::optional<std::string>(const std::string& low)> pending_msg_answer;
  // Another name said to a contact offer made on the phone: the sentence of what it did, or no value.
  Slot<std::optional<std::string>(const std::string& said)> pending_other_name;
  // The contact name a message text really is, or "".
  Slot<std::string(const std::string& message)> message_is_name;
};

// No phone contacts, nothing parsed, no open offer answered.
Calling calling_stand_ins();
inline Face<Calling> calling{"calling", calling_stand_ins};

}  // namespace seams
