#pragma once
// WhatsApp Desktop on the PC: reading its window (the chat list, the open chat's name),
// opening a person's chat and sending into it only after the open chat's name was read back
// and found to name the person asked, sending into the chat that is open, and voice and video
// calls. Where the window's controls cannot be read, the screenshot vision reads and clicks.
//
// Every operation runs to its end on the caller's thread and answers one sentence to speak;
// the only replies that mean a message went out are the four "Sent ..." confirmations.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "core/pc/pc.h"
#include "core/pc/whatsapp.h"

namespace whatsapp_pc {

// ---- window reading
inline constexpr int LEFT_PANE = 560;
const re::Pattern& ROW_HEAD();
const re::Pattern& ROW_TAIL();
const re::Pattern& NOT_A_NAME();
const re::Pattern& COMPOSE_RE();
extern const std::vector<std::string> HEADER_LABELS;

// Screen x where the app's left pane (chat list, search results) ends.
int _left_pane_limit();
// A list row's text without its unread label, time and preview ("" when nothing is left).
std::string _row_name(const std::string& row);
// The names of the left pane top to bottom, holding `prefix`; no value when the window's
// controls were unreadable or held nothing.
std::optional<std::vector<std::string>> _search_names_uia(const std::optional<std::string>& prefix);
// At most six names the app's search lists for the prefix; [] when the window did not open or
// nothing fits; no value when neither the controls nor the screenshot could be read.
std::optional<std::vector<std::string>> whatsapp_contact_options(const std::string& prefix);
// The vision model's name list, one a line, tidied.
std::vector<std::string> _names_from_lines(const std::string& reply);
bool _wait_until(const std::function<bool()>& test, double timeout = 4.0, double gap = 0.12);
std::string _chat_header_name();
// The open chat's name; "" when no chat is open or none could be read (ask chat_blind()).
std::string open_chat_name();
bool chat_blind();

// ---- chat opening and sending
extern const std::vector<std::string> OTHER_APPS;
// WhatsApp's public click-to-chat address without a trailing "/" (setting `whatsapp_web_url`).
std::string WEB_BASE();
// RFC 3986 percent-encoding of the UTF-8 bytes; letters, digits and _ . - ~ / stay.
std::string _quote(const std::string& s);
// How an open chat's header names the person asked: on their first name (a whole header word of
// two letters or more, spelt alike), on another of their names only (a surname: "Gupta Ji" for
// "Meena Gupta"), or not at all.
enum class NameMatch { none, surname, whole };
NameMatch _name_match(const std::optional<std::string>& asked, const std::optional<std::string>& header);
// The header names the person asked on their first name.
bool _name_matches(const std::optional<std::string>& asked, const std::optional<std::string>& header);
std::pair<int, int> _compose_point(const pc::Win& w);
std::string whatsapp_send(const std::string& to, const std::string& message = "");
// whatsapp_send with whether it was done (the message sent; with no message, the chat open).
pc::Done whatsapp_send_done(const std::string& to, const std::string& message);
// whatsapp_send without a message: whether the person's chat is open, beside the sentence.
pc::ChatOpened whatsapp_open_chat(const std::string& to);
std::string whatsapp_send_open(const std::string& message);
std::string send_open_chat(const std::string& message);
pc::ChatOpened open_chat_with(const std::string& name);
std::string whatsapp_clear_search();

// ---- calls
struct CallButtons {
  std::pair<double, double> video;
  std::pair<double, double> voice;
};
std::optional<CallButtons> locate_call_buttons();
std::string _call_said(const std::string& who, bool video);
seams::CallPlaced whatsapp_call(const std::optional<std::string>& name, bool video = false);

}  // namespace whatsapp_pc
