#include "core/agent/calling_face.h"

namespace seams {

Calling calling_stand_ins() {
  auto no_answer = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  return {
      .phone_contacts = [](bool) { return PhoneContactRows{}; },
      .phone_contact_matches = [](std::string_view, int) { return PhoneContactRows{}; },
      .parse_video_call = [](const std::string&) { return MaybePair{}; },
      .parse_ai_call = [](const std::string&) { return MaybePair{}; },
      .pending_call_answer = no_answer,
      .pending_msg_answer = no_answer,
      .pending_other_name = no_answer,
      .message_is_name = [](const std::string&) { return std::string(); },
  };
}

}  // namespace seams
