#pragma once
// What the router calls of find-in-app: reading a question about a contact and a request to find
// something inside an app.
#include <optional>
#include <string>
#include <utility>

#include "core/agent/face.h"

namespace seams {

// (what, app) of a request to find something inside an app; no value in both when the utterance
// is not one.
using FindRequest = std::pair<std::optional<std::string>, std::optional<std::string>>;

struct FindSkill {
  // The name asked about in "is there a contact named ...", or no value.
  Slot<std::optional<std::string>(const std::string& text)> contact_ask;
  // The app named after a place word, or no value.
  Slot<std::optional<std::string>(const std::string& text)> find_app;
  Slot<FindRequest(const std::string& text)> find_question;
};

// Reads no question and no request.
FindSkill find_stand_ins();
inline Face<FindSkill> find_skill{"find", find_stand_ins};

}  // namespace seams
