#pragma once
// What other subsystems call of WhatsApp Desktop and the screenshot vision on the PC: the vision
// click and screen reads, sending and calling through WhatsApp Desktop, its search, and a person's
// chat in the messaging window in front.
#include <optional>
#include <string>
#include <vector>

#include "core/agent/face.h"

namespace seams {

// What a vision click did: whether the element was seen (and so clicked), beside the sentence
// ("Clicked: ..." or "'...' is not on the screen, sir.").
struct Clicked {
  bool seen = false;
  std::string said;
  bool operator==(const Clicked&) const = default;
};

// Whether a person's chat opened, beside the sentence ("Opened %s's chat." or why not).
struct ChatOpened {
  bool opened = false;
  std::string said;
  bool operator==(const ChatOpened&) const = default;
};

// Whether a call was placed, beside the sentence that says so.
struct CallPlaced {
  bool placed = false;
  std::string said;
  bool operator==(const CallPlaced&) const = default;
};

// What a screen read saw: whether the screen could be read at all, beside the answer (or
// "Could not read the screen.").
struct ScreenRead {
  bool read = false;
  std::string said;
  bool operator==(const ScreenRead&) const = default;
};

struct WhatsappPc {
  // Finds the described element on the PC screen and clicks it.
  Slot<Clicked(const std::string& where)> see_and_click;
  // The same, scrolling down a few times while the element does not show, and back up when it
  // never does.
  Slot<Clicked(const std::string& where)> find_and_click;
  // One line about the whole PC screen, or "Could not read the screen.".
  Slot<std::string()> see_screen;
  // The answer to a question about the window PC commands act on.
  Slot<ScreenRead(const std::string& question)> inspect;
  // (number or name, message) -> the sentence; an empty message only opens the chat; a refusal
  // says "I sent NOTHING".
  Slot<std::string(const std::string& to, const std::string& message)> send;
  // The contact or chat names WhatsApp's search shows for a text (at most six); [] when nothing
  // matched or the window did not open; no value when the names could not be read.
  Slot<std::optional<std::vector<std::string>>(const std::string& query)> contact_options;
  // A person's chat in the messaging window in front (the name is never empty).
  Slot<ChatOpened(const std::string& name)> open_chat;
  // (contact name or number, video) -> placing a WhatsApp call from the PC.
  Slot<CallPlaced(const std::string& who, bool video)> call;
  // (message) -> the sentence of typing it into the chat open in the PC's chat app and sending it.
  Slot<std::string(const std::string& message)> send_open_chat;
  // Empties WhatsApp Desktop's search box.
  Slot<std::string()> clear_search;
};

// Sees nothing, sends, opens and places nothing, and says so.
WhatsappPc whatsapp_pc_stand_ins();
inline Face<WhatsappPc> whatsapp_pc{"whatsapp_pc", whatsapp_pc_stand_ins};

}  // namespace seams
