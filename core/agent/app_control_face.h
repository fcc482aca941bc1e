#pragma once
// What other subsystems call of the app-control tools: which phone an action goes to, the web-site
// key of a spoken name, and whether a messaging app is in use.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/agent/done.h"
#include "core/agent/face.h"

namespace seams {

// Where an address opened (the phone, or the PC's browser), beside the sentence that says so.
struct UrlOpened {
  bool done = false;
  bool on_phone = false;
  std::string said;
  bool operator==(const UrlOpened&) const = default;
};

struct AppControl {
  // The selected phone(s) for `which` ("" for the current selection): an id, a list of ids, or
  // null for none.
  Slot<nlohmann::ordered_json(const std::string& which)> phone_target;
  // The web-site key of a spoken name, or no value.
  Slot<std::optional<std::string>(const std::string& name)> site_key;
  // Whether a messaging app, or WhatsApp, is in use (false on any failure).
  Slot<bool()> in_chat_context;
  Slot<bool()> in_whatsapp_context;
  // Types into the focused field of the phone(s) for `which`; done when the text went in (and,
  // in a live turn, showed up on the screen).
  Slot<agent::Done(const std::string& text, const std::string& which)> phone_type_text;
  // Opens an address on the selected phone when the command is aimed at the phone, else in the
  // PC's browser; `label` names it in the sentence.
  Slot<UrlOpened(const std::string& url, const std::string& label)> open_url;
};

// The device registry's phone selection, no site, no chat app in use, nothing typed or opened.
AppControl app_control_stand_ins();
inline Face<AppControl> app_control{"app_control", app_control_stand_ins};

}  // namespace seams
