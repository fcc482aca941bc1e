#pragma once
// Phone contacts, the numbered contact offer and calling: a spoken, often misheard name is matched
// against the phone's own contact list; a sure contact is acted on, several become a numbered
// offer answered on a later turn, a bare number waits for a yes. Chat messages and chat-app calls
// go through the chat app's click-to-chat link on one phone.
//
// Every operation returns the one sentence to speak and runs on its caller's thread. The records
// between turns are the frame's (`_pending_contact`, `_pending_call`, `_pending_msg`) plus the
// parked AI-call goal kept here.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace calling {

// (name as stored on the phone, "+" and digits); a sure pick may carry digits alone.
using PhoneContact = std::pair<std::string, std::string>;

struct Candidate {
  double score = 0.0;  // 0.78 .. 1.0; 0.999 or more is an exact hit
  std::string name;
  std::string number;
  bool operator==(const Candidate&) const = default;
};
inline constexpr double EXACT = 0.999;

// ---- the phone's contact list and the matchers
std::vector<PhoneContact> phone_contacts(bool fresh = false);
std::vector<PhoneContact> _refresh_phone_contacts();
std::vector<Candidate> _phone_contact_matches(std::string_view name, int limit = 5);
std::vector<PhoneContact> _phone_exact(std::string_view name);
std::vector<Candidate> _phone_family_matches(std::string_view raw, std::string_view who);
std::string _learned_canonical(std::string_view who);
std::optional<PhoneContact> _phone_sure_pick(std::string_view raw, std::string_view who);
// (the name after relation-word mapping, at most 6 candidates best first)
std::pair<std::string, std::vector<Candidate>> _phone_matches_for(std::string_view spoken);
// Whitespace runs made one space, trimmed, then Unicode full case folding.
std::string _literal(std::string_view s);

// ---- the numbered contact offer
// Opens the one offer (all fields in one step); speaks nothing. `asked` defaults to the turn's text.
void _offer_contacts(const std::string& spoken, const std::vector<std::string>& options,
                     const std::vector<std::string>& numbers = {}, const std::string& message = "",
                     const std::string& where = "pc", const std::string& intent = "message",
                     const std::optional<std::string>& asked = std::nullopt);
std::string contact_pick(const std::string& choice);
// The 0-based index an answer picks (it may lie outside the options), or no value.
std::optional<long> _option_index(std::string_view choice, const std::vector<std::string>& options);
std::string _do_contact_intent(const std::string& intent, const std::string& name, const std::string& number,
                               const std::string& message = "");
std::optional<std::string> _pending_other_name(std::string_view orig);
std::string _message_is_name(std::string_view msg);
std::string phone_find_contact(const std::string& name);

// ---- chat messages from the phone
bool _odd_message(std::string_view message);
std::optional<std::string> _pending_msg_answer(std::string_view low);
std::string _send_on_phone(const std::string& who, const std::string& number, const std::string& message);
// The click-to-chat address of a number's digits, with the message as its text when given.
std::string _chat_link(std::string_view digits, std::string_view message = "");

// ---- SIM calls
bool _confirm_numbers();
std::optional<std::string> _pending_call_answer(std::string_view low);
// A call's sentence, and whether no connected phone could take the call.
struct Dialled {
  bool no_phone = false;
  std::string said;
};
Dialled _dial(const std::string& name, const std::string& number, const std::string& which = "",
              bool confirmed = false);
std::string _dial_on_phone(const std::string& name, const std::string& number, const std::string& which = "",
                           bool confirmed = false);
Dialled _call(const std::string& who, const std::string& which = "");
std::string _call_on_phone(const std::string& who, const std::string& which = "");
std::string phone_end_call(const std::string& which = "");
Dialled _phone_call(const std::string& number, const std::string& which = "");
std::string phone_call(const std::string& number, const std::string& which = "");

// ---- AI-held call requests
inline constexpr double AI_GOAL_LIFE = 120.0;
std::optional<std::pair<std::string, std::string>> _parse_ai_call(std::string_view orig);
std::string ai_call(const std::string& who, const std::string& goal = "");
// The parked goal {goal, who, at} (at 0.0: nothing parked).
json pending_ai_call();
void _reset_pending_ai_call();

// ---- chat-app voice and video calls
// (who, "video" or "voice"), or both empty.
std::pair<std::optional<std::string>, std::optional<std::string>> _parse_video_call(std::string_view orig);
std::string _whatsapp_call_on_phone(const std::string& who, bool video = true);
std::string _wa_call_tap(const std::string& name, const std::string& number, bool video = true,
                         const json& target = nullptr);

// ---- test seams
// The phone's contact list in place of the phone layer's (tests, benchmarks).
inline std::function<std::vector<PhoneContact>(bool fresh)> PHONE_CONTACTS_FN;
// The pauses of the phone screen flows.
inline std::function<void(double seconds)> SLEEP_FN;

}  // namespace calling
