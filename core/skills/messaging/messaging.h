#pragma once
// Phone messaging: a message goes to the right chat and counts as sent only when the screen
// shows it. The person and the words must have been said this turn; the Send press on the phone
// checks the chat and the box, taps Send and sees the box empty; send_to picks the messenger.
//
// Every function runs on its caller's thread and answers one sentence to speak (or a verdict).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/agent/done.h"
#include "core/screen/screen.h"

namespace messaging {

// ---- the message and the name were said this turn
// The words of a text: lower-cased runs of word characters and apostrophes (Devanagari falls
// apart at its vowel signs, as it does in the utterance too).
std::vector<std::string> _words(std::string_view s);
bool _from_user_core(std::string_view message, std::string_view said);
bool _from_user(std::string_view message, std::string_view said);
bool _name_from_user_core(std::string_view name, std::string_view said);
bool _name_from_user(std::string_view name, std::string_view said);
bool _names_someone_else(std::string_view said, std::string_view who);
std::string _wrong_name_reply(std::string_view who, std::string_view said);

// ---- the verified Send press
struct SendVerdict {
  bool ok = false;
  std::string why;  // "" when ok
  bool operator==(const SendVerdict&) const = default;
};
bool _auto_send_on();
std::string _norm_name(std::string_view x);
std::string _phone_chat_title(const std::vector<screen::Item>& items);
bool _box_empty(std::string_view text);
SendVerdict _phone_press_send(const std::string& who, const std::string& message);
// The chat that the last verified press sent to ("" until one did).
std::string last_sent_to();
void _reset_last_sent();

// ---- the chat app's screens
// A chat's message input (never a search field); `skip_xy` leaves out the item at that point.
bool _is_composer(const screen::Item& it, std::optional<std::pair<int, int>> skip_xy = std::nullopt);
// "instagram", "telegram", "messenger", "snapchat", "whatsapp" for the app in front on the one
// target phone, else "".
std::string _phone_front_messenger();

// ---- typing into the open chat
std::string _phone_type_into_chat(const std::string& message, const std::string& who = "", bool send = true);

// ---- tapping on the phone
std::optional<screen::Item> _call_icon_for(const std::vector<screen::Item>& items, std::string_view what);
// Done when the element was found and tapped.
agent::Done _phone_tap(const std::string& what);

// ---- the chat-app message tool and the messenger router
std::string whatsapp_message(const std::string& to, const std::string& message = "");
std::string _whatsapp_on_phone(const std::string& to, const std::string& message = "");
std::string _named_app(std::string_view said);
std::string _front_messenger();
std::string send_to(const std::string& who, const std::string& message = "", const std::string& said = "");

// ---- test seams
// The pauses of the screen flows (the frame's SEND_WAIT switches most of them off).
inline std::function<void(double seconds)> SLEEP_FN;

}  // namespace messaging
