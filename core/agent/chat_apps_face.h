#pragma once
// What other subsystems call of the chat-app skills: reading a message or an open-chat request
// that names a messaging app, and opening a person's chat or messaging them in that app on the
// phone.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/agent/face.h"

namespace seams {

// (app key, [(person, message) splits], likeliest first) of a message to someone in a named
// messaging app.
using AppMessage = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

struct ChatApps {
  Slot<std::optional<AppMessage>(const std::string& text)> parse_app_message;
  // (app key, person) of a request to open someone's chat in a named messaging app.
  Slot<std::optional<std::pair<std::string, std::string>>(const std::string& text)> parse_app_chat;
  // (person, app) -> the sentence of opening that person's chat on the phone.
  Slot<std::string(const std::string& who, const std::string& app)> phone_open_chat;
  // The sentence of sending a message in a named messaging app, or no value when it is none.
  Slot<std::optional<std::string>(const std::string& text)> phone_app_message;
  // (app, person, message, exact) -> the sentence of messaging them; `exact`: the name is one
  // the user picked from an offer.
  Slot<std::string(const std::string& app, const std::string& who, const std::string& message, bool exact)>
      phone_message_in_app;
};

// Parses nothing; opening or messaging answers that it is not ready.
ChatApps chat_apps_stand_ins();
inline Face<ChatApps> chat_apps{"chat_apps", chat_apps_stand_ins};

}  // namespace seams
