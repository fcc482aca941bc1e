// Typing a message into the chat already open on one phone, then (unless told not to) the
// verified Send press. A box that already holds some other text is never typed over.
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/phones/phones.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/calling/screen_items.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"

namespace messaging {

namespace {

const std::vector<std::string_view> BOX_HINTS = {"message", "entry", "compose", "input", "type a message"};

bool is_edit(const screen::Item& it) { return text::contains(text::lower(it.kind), "edittext"); }

bool hints_box(const screen::Item& it) {
  std::string rid = text::lower(it.rid), txt = text::lower(it.text);
  for (std::string_view h : BOX_HINTS)
    if (text::contains(rid, h)) return true;
  return text::contains(txt, "type a message") || text::contains(txt, "message");
}

// An edit field wins over the id and text hints: a chat's bubbles carry ids like
// "message_text", and the first of them must not be taken for the box.
const screen::Item* find_box(const std::vector<screen::Item>& items) {
  for (auto* test : {&is_edit, &hints_box})
    for (const screen::Item& it : items)
      if (!calling::_is_search_box(it) && (*test)(it)) return &it;
  return nullptr;
}

}  // namespace

std::string _phone_type_into_chat(const std::string& message, const std::string& who, bool send) {
  auto [phone, ask] = _one_phone(_target(), "this message",
                                 [message, who, send] { return _phone_type_into_chat(message, who, send); });
  if (ask) return *ask;

  std::vector<screen::Item> items = app_control::_phone_items();
  if (items.empty()) return "I could not read your phone's screen, sir.";
  const screen::Item* box = find_box(items);
  if (!box) {
    for (const screen::Item& it : items)
      if (calling::_is_search_box(it))
        return "No chat is open on your phone, sir -- only the search box. Tell me WHO to message and I will open their chat.";
    return "I could not find the message box on your phone, sir. Please open the chat first.";
  }

  nlohmann::ordered_json target = _target();
  std::string old = text::strip(box->text);
  bool filled = !old.empty() && !_box_empty(old);
  bool same = filled && text::lower(old) == text::lower(text::strip(message));
  if (filled && !same && is_edit(*box))
    return "The message box on your phone already has '" + text::cut(old, 40) +
           "' typed, sir. Clear it or send it first, then tell me again.";

  try {
    phones::wake(target);
    phones::tap(box->x, box->y, target);
    _pause(0.4);
    if (!same && phones::count_ok(phones::type_text(message, target)) == 0)
      return "I could not type that on your phone, sir.";
  } catch (const std::exception& e) {
    return "I could not type that on your phone, sir. (" + text::cut(_printed(e), 60) + ")";
  }

  std::string quoted = text::repr(text::cut(message, 60));
  if (!send) return "Ready on your phone, sir: " + quoted + ". Tap send.";
  if (!_phone_press_send(who, message).ok) return "Ready on your phone, sir: " + quoted + ". Tap send.";
  std::string to = last_sent_to();
  if (to.empty()) return "Sent on your phone, sir: " + quoted + ".";
  agent::_last_contact.set("name", to);
  return "Sent to " + to + " on your phone, sir: " + quoted + ".";
}

}  // namespace messaging
