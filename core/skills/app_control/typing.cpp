// Keystrokes on a device: typing and keys on the phones, typing into a described PC box,
// clearing WhatsApp Desktop's search.
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/whatsapp_pc_face.h"
#include "core/pc/pc.h"
#include "core/phones/phones.h"
#include "core/skills/app_control/app_control.h"

namespace app_control {

namespace {

// " -- <reason>" when no phone succeeded and the phone layer knows why, else "".
std::string reason_of(const phones::PhoneResults& r) {
  if (r.empty()) return "";
  json ids = json::array();
  for (const auto& [id, ok] : r) ids.push_back(id);
  std::string why = phones::last_error(ids);
  return why.empty() ? "" : " -- " + why;
}

// The typed text did not show up on the current phone's screen (a live run checks this).
bool typed_text_missing(const std::string& typed) {
  if (agent::SEND_WAIT.load() != 0.0) _sleep(0.6);
  std::vector<screen::Item> items = _phone_items();
  std::string want = text::cut(text::lower(text::strip(text::join(text::split(typed), " "))), 20);
  if (items.empty() || want.empty()) return false;
  for (const auto& item : items)
    if (text::lower(item.text).find(want) != std::string::npos) return false;
  return true;
}

}  // namespace

agent::Done phone_type_text(const std::string& typed, const std::string& which) {
  phones::PhoneResults results = phones::type_text(typed, _phone_target(which));
  int n = phones::count_ok(results);
  if (n == 0) return {false, "I could not type on your phone, sir" + reason_of(results) + "."};
  if (agent::_current.get_bool("live")) {
    try {
      if (typed_text_missing(typed)) {
        std::string head = text::cut(typed, 40);
        return {false, "I tried to type '" + head + "', but it did not appear in the box on your phone, sir. Tap the "
                       "search box first, or say 'search " + head + " in <app>'."};
      }
    } catch (const std::exception&) {
      // the check is a courtesy; the typing itself went through
    }
  }
  return {true, "Typed on " + std::to_string(n) + " phone(s)."};
}

std::string phone_press_key(const std::string& key, const std::string& which) {
  phones::PhoneResults results = phones::press(key, _phone_target(which));
  int n = phones::count_ok(results);
  if (n == 0) return "I could not press " + key + " on your phone, sir" + reason_of(results) + ".";
  return "Pressed " + key + " on " + std::to_string(n) + " phone(s).";
}

std::string type_into(const std::string& where, const std::string& typed) { return pc::type_into(where, typed); }

std::string whatsapp_clear_search() {
  return pc::or_could_not("clear WhatsApp's search", [] { return seams::whatsapp_pc->clear_search(); });
}

}  // namespace app_control
