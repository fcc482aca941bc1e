#pragma once
// Chat-app messaging and calls: a person's chat in a phone messenger other than WhatsApp is found
// the way a person would find it (the list, the inbox tab, the app's own search), by reading the
// screen and tapping it; messages go into that chat or into the chat already open; calls go by
// name or number to the phone, the phone's chat app or WhatsApp Desktop.
//
// Every tool runs on its caller's thread and answers one sentence to speak. Parsers and screen
// readers are pure: they never raise for ordinary input and answer no value when the text or the
// screen is not theirs.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/screen/screen.h"

namespace chat_apps {

using Items = std::vector<screen::Item>;

// ---- reading a messenger's list screen
// The display name at the head of a row's text (a chat row reads "name, preview").
std::string _shown_name(std::string_view text);
// A resource id lower-cased, cut to the part after its last "/".
std::string _id_name(std::string_view rid);

struct PeopleRow {
  double score = 0.0;
  std::string shown;
  screen::Item item;
};
// Rows that may show the wanted person, best first (then higher on the screen first), one per
// name key, none below `floor`.
std::vector<PeopleRow> _people_rows(const Items& items, std::string_view name, double floor = 0.72);

// The tab that leads to the chat list, the app's search field (or icon), and whether a search
// field holds typed text rather than its hint.
std::optional<screen::Item> _inbox_button(const Items& items);
std::optional<screen::Item> _chat_search_box(const Items& items);
bool _box_has_text(const std::optional<screen::Item>& box);

// ---- opening a person's chat
// A composer in the lower half of what the screen holds: a conversation is open.
bool _thread_open(const Items& items);
// The items of an open conversation's title bar (the top eighth of what the screen holds): the
// only place that names whose chat it is; the bubbles below may name anybody.
Items _thread_title(const Items& items);

struct ChatSearch {
  std::string status;              // "open", "ask" or "fail"
  std::string shown;               // open: the name as the app shows it
  double score = 0.0;              // open: how well it matched (0.97 or more)
  std::vector<std::string> names;  // ask: one to five shown names, best first
  std::string sentence;            // fail: what to say
};
// Drives the one target phone until the person's chat is open in the app. `exact`: the name is a
// shown name the user picked from an offer, so only its own row counts.
ChatSearch _phone_people(const std::string& name, const std::string& app, bool exact = false);

// The people found, as the one numbered offer ("appchat"); the question to speak.
std::string _offer_people(const std::string& app, const std::vector<std::string>& names,
                          const std::string& message);

// ---- messages inside a messenger
std::string _phone_message_in_app(const std::string& app, const std::string& who, const std::string& message = "",
                                  bool exact = false);
std::string _phone_finish_app_message(const std::string& app, const std::string& shown, const std::string& message);
std::string _phone_open_chat(const std::string& name, const std::string& app = "");
// The phone-mode rule for "send hi to Karan on instagram" and the like; no value when not one.
std::optional<std::string> _phone_app_message(const std::string& orig);

// ---- the open-chat tools
std::string send_to_open_chat(const std::string& message);
std::string open_chat_with(const std::string& name);
// The person named before "ko" in the user's own words, or "".
std::string _named_recipient(std::string_view said);

// ---- parsing in-app message and chat commands
using Candidates = std::vector<std::pair<std::string, std::string>>;  // (name, message), likeliest first
std::optional<std::pair<std::string, Candidates>> _parse_app_message(std::string_view orig);
std::optional<std::pair<std::string, std::string>> _parse_app_chat(std::string_view orig);
Candidates _cands(std::string_view rest);

// ---- calls by name or number
std::string call_anyone(const std::string& who, const std::string& kind = "");
std::string whatsapp_call(const std::string& name, bool video = false);
std::string save_contact_number(const std::string& name, const std::string& number);

// ---- test seams
// The pauses of the chat search (only while the frame's SEND_WAIT is on).
inline std::function<void(double seconds)> SLEEP_FN;

}  // namespace chat_apps
