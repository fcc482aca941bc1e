// WhatsApp voice and video calls from one phone: the chat opens from the click-to-chat link, an
// intermediate continue-to-chat page is tapped through, then the chat's call button.
#include "base/regex.h"
#include "base/text.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/words.h"
#include "core/contacts/contacts.h"
#include "core/phones/phones.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/internal.h"
#include "core/skills/calling/screen_items.h"

namespace calling {

namespace {

// A-z and 0-9 of a name, lower-cased: how a chat title is compared with a person.
std::string norm_name(std::string_view x) {
  std::string out;
  for (char c : text::lower(x))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

// Screen ids come as a package part, a slash and a name: "app:id/camera_button" gives
// "camera_button". An id without a slash is returned whole.
std::string rid_tail(const std::string& rid) {
  size_t slash = rid.rfind('/');
  return slash == std::string::npos ? rid : rid.substr(slash + 1);
}

// The chat's title on a screen reading: the first item whose id tail is a title id, with text.
std::string chat_title(const std::vector<screen::Item>& items) {
  for (const screen::Item& it : items) {
    std::string tail = rid_tail(it.rid);
    bool title_id = false;
    for (std::string_view t : agent::TITLE_RIDS) title_id = title_id || tail == t;
    std::string shown = text::strip(it.text);
    // A title view whose text is blank is passed over, so a later title item with text can still
    // supply the name.
    if (title_id && !shown.empty()) return shown;
  }
  return "";
}

}  // namespace

// Settles the phone first, then the person: a sure pick is called at once, otherwise the scored
// matches decide between calling a single exact hit, offering a numbered list and reporting that
// nobody was found.
std::string _whatsapp_call_on_phone(const std::string& who, bool video) {
  std::string raw = text::strip(who);
  std::string person = contacts::kin(raw);
  // The resume starts this method again from the spoken name once a phone is chosen. It captures
  // copies, because the question is answered after this call has returned.
  auto [target, ask] = one_phone(seams::app_control->phone_target(""), "the call",
                                 [raw, video] { return _whatsapp_call_on_phone(raw, video); });
  if (ask && !ask->empty()) return *ask;
  if (!target || target->empty()) return "No phone is connected, sir.";

  if (auto pick = _phone_sure_pick(raw, person)) return _wa_call_tap(pick->first, _ascii_digits(pick->second), video, *target);
  std::vector<Candidate> got = _phone_matches_for(raw).second;
  // Only an empty result triggers a forced reread of the phone's contacts and one more search. A
  // name that already matched something works with the list as it was.
  if (got.empty() && !_refresh_phone_contacts().empty()) got = _phone_matches_for(raw).second;
  // These pointers refer into got, so got must not be changed from here on. One exact hit is
  // called; none or several lead to the question below.
  std::vector<const Candidate*> exact;
  for (const Candidate& c : got)
    if (c.score >= EXACT) exact.push_back(&c);
  if (exact.size() == 1) return _wa_call_tap(exact[0]->name, exact[0]->number, video, *target);
  if (!got.empty()) {
    std::vector<std::string> names, numbers;
    std::string out = std::string("Which one shall I ") + (video ? "video" : "voice") + " call, sir? ";
    for (size_t i = 0; i < got.size(); ++i) {
      names.push_back(got[i].name);
      numbers.push_back(got[i].number);
      out += (i ? "   " : "") + std::to_string(i + 1) + ") " + got[i].name;
    }
    // Names and numbers go over in the order they are shown, so the answer "3" means the third
    // entry. The intent string keeps voice and video apart until that answer arrives.
    _offer_contacts(person, names, numbers, "", "phone", video ? "wa_video" : "wa_voice");
    return out + "   -- say the number.";
  }
  size_t n = phone_contacts().size();
  if (n)
    return "No one like '" + person + "' is in your phone's " + std::to_string(n) +
           " contacts, sir. Please say the name again.";
  return "I could not read the contact list from your phone, sir.";
}

std::string _wa_call_tap(const std::string& name, const std::string& number, bool video, const json& target) {
  static const re::Pattern hand_over(R"(continue to chat|open whatsapp)");
  json where = target;
  // A null, an empty string and an empty array all count as no target, and the usual phone is then
  // asked for again.
  bool given = where.is_array() ? !where.empty() : (where.is_string() && !where.get<std::string>().empty());
  if (!given) where = seams::app_control->phone_target("");
  std::string digits = _ascii_digits(number);
  // Checked before anything is sent to the phone: "98765 4321" has nine digits and ends here.
  if (digits.size() < 10) return "I do not have a usable number for " + name + ", sir.";
  if (phones::count_ok(phones::open_url(_chat_link(digits), where)) == 0)
    return "I could not open WhatsApp on your phone, sir.";
  // Remembered as soon as the link has opened, so the contact and the app stay set even when no
  // call button is found later.
  agent::_last_contact.set("name", name);
  agent::_last_app.update({{"name", "whatsapp"}, {"pkg", "com.whatsapp"}, {"where", "phone"}, {"at", agent::now_seconds()}});

  const std::string want = video ? "video call" : "voice call";
  const std::string want_rid = video ? "video_call" : "voice_call";
  const std::string person = norm_name(name);
  // Each pass waits and reads the screen afresh, as positions from an earlier reading may be
  // stale. Tapping the continue page uses up one pass, which leaves at most two for the chat
  // itself.
  for (int attempt = 0; attempt < 3; ++attempt) {
    _screen_wait();
    std::vector<screen::Item> items = app_control::_phone_items();
    const screen::Item* page = nullptr;
    for (const screen::Item& it : items)
      if (!page && hand_over.search(text::lower(it.text))) page = &it;
    if (page) {
      phones::tap(page->x, page->y, where);
      continue;
    }
    // The button counts only in the person's own chat: never the Calls tab or another chat.
    std::string title = norm_name(chat_title(items));
    if (title.empty() || title.find(person) == std::string::npos) continue;
    const screen::Item* button = nullptr;
    for (const screen::Item& it : items) {
      if (button) break;
      // The text must equal the label, while the id only has to contain its name, so a button that
      // is an icon without text is still found.
      if (text::lower(text::strip(it.text)) == want || text::contains(text::lower(it.rid), want_rid)) button = &it;
    }
    if (!button) continue;
    // A tap that no phone accepted is not reported as a call. The next pass looks for the button
    // again.
    if (phones::count_ok(phones::tap(button->x, button->y, where)) == 0) continue;
    return "Tapped '" + std::string(video ? "Video call" : "Voice call") + "' in " + name + "'s chat on your phone, sir.";
  }
  return "I opened " + name + "'s chat on your phone, sir, but I could not find the " + want + " button. Please tap it.";
}

}  // namespace calling
