// The one place that presses Send in a chat app on the phone. A message counts as sent only
// when the screen showed the person's chat with the whole message in the box and the box
// emptied after the tap; anything less is a reason the caller turns into "Tap send.".
#include <algorithm>
#include <functional>
#include <mutex>

#include "base/regex.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/phones/phones.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/calling/screen_items.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"
#include "settings/config.h"

namespace messaging {

namespace {

std::mutex g_sent_mu;
std::string g_sent_to;

const std::vector<std::string_view> TITLE_RIDS = {"conversation_contact_name", "thread_title", "row_thread_title",
                                                  "header_title", "toolbar_title", "conversation_title",
                                                  "chat_title"};
const std::vector<std::string_view> BOX_EMPTY = {"", "message", "type a message", "type message", "message..."};

std::string rid_tail(const screen::Item& it) {
  std::string rid = text::lower(it.rid);
  size_t slash = rid.rfind('/');
  return slash == std::string::npos ? rid : rid.substr(slash + 1);
}

bool is_entry(const screen::Item& it) { return text::endswith(text::lower(it.rid), ":id/entry"); }

const screen::Item* first_of(const std::vector<screen::Item>& items, const std::function<bool(const screen::Item&)>& ok) {
  for (const screen::Item& it : items)
    if (ok(it)) return &it;
  return nullptr;
}

}  // namespace

bool _auto_send_on() {
  try {
    return config::attrs().PHONE_AUTO_SEND;
  } catch (const std::exception&) {
    return true;
  }
}

std::string _norm_name(std::string_view x) {
  static const re::Pattern not_alnum("[^a-z0-9]");
  return not_alnum.sub("", text::lower(x));
}

std::string _phone_chat_title(const std::vector<screen::Item>& items) {
  for (const screen::Item& it : items) {
    std::string tail = rid_tail(it);
    if (std::ranges::find(TITLE_RIDS, tail) == TITLE_RIDS.end()) continue;
    std::string t = text::strip(it.text);
    if (!t.empty()) return t;
  }
  return "";
}

bool _box_empty(std::string_view t) {
  static const re::Pattern hint(R"(^(?:message|type a message|type message|send message|send a message|write a message)\W*$)",
                                re::I);
  std::string low = text::lower(text::strip(t));
  return std::ranges::find(BOX_EMPTY, low) != BOX_EMPTY.end() || hint.match(low);
}

bool _is_send_button(const screen::Item& it) {
  static const re::Pattern send_rid("(?:^|_)send(?:_button|_btn)?(?:_container)?$");
  std::string t = text::lower(text::strip(it.text));
  return send_rid.search(rid_tail(it)) || t == "send" || t == "भेजें";
}

std::string last_sent_to() {
  std::lock_guard<std::mutex> g(g_sent_mu);
  return g_sent_to;
}

void _reset_last_sent() {
  std::lock_guard<std::mutex> g(g_sent_mu);
  g_sent_to.clear();
}

SendVerdict _phone_press_send(const std::string& who, const std::string& message) {
  if (!_auto_send_on()) return {false, "auto-send is off"};
  nlohmann::ordered_json target = _target();
  if (target.is_array() && target.size() != 1) return {false, "more than one phone"};

  std::string want = _norm_name(who);
  std::string msg = text::lower(text::strip(message));

  static const re::Pattern hand_over("continue to chat|open whatsapp|chat par");
  std::vector<screen::Item> items;
  std::optional<screen::Item> send;
  for (int attempt = 0; attempt < 3 && !send; ++attempt) {
    _screen_wait(agent::SEND_WAIT.load());
    items = app_control::_phone_items();
    if (items.empty()) continue;
    if (const screen::Item* page = first_of(items, [&](const screen::Item& it) { return static_cast<bool>(hand_over.search(text::lower(it.text))); })) {
      phones::tap(page->x, page->y, target);
      continue;
    }
    if (const screen::Item* b = first_of(items, _is_send_button)) send = *b;
  }
  if (!send) return {false, "I could not see the Send button"};

  std::string title = _phone_chat_title(items);
  if (!want.empty()) {
    // With a title on screen only the title counts: a bubble naming the person in someone
    // else's chat must not pass.
    bool named = !title.empty() ? text::contains(_norm_name(title), want)
                                : static_cast<bool>(first_of(items, [&](const screen::Item& it) {
                                    return !text::strip(it.text).empty() && text::contains(_norm_name(it.text), want);
                                  }));
    if (!named) return {false, "the chat on screen is not " + who + "'s"};
  } else if (title.empty()) {
    return {false, "I could not read whose chat is open"};
  }

  if (!msg.empty()) {
    // The whole message must stand in the box: a part, a placeholder or no box at all would
    // send something else than was asked, or nothing.
    const screen::Item* entry = first_of(items, [](const screen::Item& it) {
      return is_entry(it) || text::contains(text::lower(it.kind), "edittext");
    });
    if (!entry || !text::contains(text::lower(text::strip(entry->text)), msg))
      return {false, "the message box shows something else"};
  }

  phones::tap(send->x, send->y, target);
  _screen_wait(0.9);

  std::vector<screen::Item> after = app_control::_phone_items();
  const screen::Item* entry2 = first_of(after, [](const screen::Item& it) { return is_entry(it) || _is_composer(it); });
  if (entry2 && !_box_empty(entry2->text)) return {false, "the message is still in the box"};

  std::lock_guard<std::mutex> g(g_sent_mu);
  g_sent_to = !title.empty() ? title : who;
  return {true, ""};
}

}  // namespace messaging
