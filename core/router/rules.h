#pragma once
// Inside the router: the texts of one turn, the shape of a rule, and the rule groups in order.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"
#include "base/regex.h"
#include "core/router/router.h"

namespace router {

// The texts and values of one routed turn.
struct Turn {
  std::string_view text;  // as handed in (the caller's, alive for the turn)
  std::string orig;       // wake word and chatter removed, own letter case
  std::string low;        // orig lower-cased
  // low as the prologue made it, kept only when the phone mention is cut out of low.
  std::optional<std::string> before_phone_cut;
  const std::string& first_low() const { return before_phone_cut ? *before_phone_cut : low; }
  double now = 0.0;       // the clock read once for the turn's own tests of age
  bool question = false;  // the turn record's question flag
  bool said_phone = false;
  bool phone_branch = false;  // the device branch sent the turn past the PC-only rules
  std::optional<std::string> q, app;  // the search parse of the device branch
};

// A rule's outcome: no value lets the next rule try; a value ends the routing with its reply
// (which may itself be no value: a skill that gave nothing sends the turn to the model).
using Step = std::optional<Reply>;
inline Step pass() { return std::nullopt; }
inline Step answer(Reply r) { return Step(std::in_place, std::move(r)); }

// One TOOLS entry run with named arguments; its sentence.
std::string tool(std::string_view name, json args = json::object());

// Words of a text split at white space.
size_t word_count(std::string_view s);
// Whether a parsed recipient or message begins with a joining word (aur, and, or, evam): then
// the words list several things ("whatsapp aur gmail check karo") and nobody is written to.
bool starts_with_joiner(std::string_view s);

// ---- the rule groups, in the order the rules run
Step early_rules(Turn& t);         // focus, writing, voice, smart home, song stop, site builder, ...
Step persona_web_rules(Turn& t);   // persona, reply language, links, web follow-up and question
Step answer_rules(Turn& t);        // forget an alias, pending call and message answers, number confirm
Step vision_rules(Turn& t);        // paused task, vision task, screen and phone questions, AI reply
Step numbered_choice(Turn& t);     // numbered-choice answers
Step routine_rules(Turn& t);       // routine option pick, learned routine
Step phone_mention(Turn& t);       // phone mention, device of the turn, recording, next song, close YouTube
Step contact_offer(Turn& t);       // contact-offer answers
Step device_branch(Turn& t);       // phone handlers, or PC scroll, close, video call and the search parse
Step pc_site_search(Turn& t);      // site search by template, search on the site in front (PC only)
Step click_rules(Turn& t);         // click, click then type, press a key
Step domain_rules(Turn& t);        // spoken domain, phone choice, close all tabs, close a dialog
Step send_rules(Turn& t);          // send, save a number, confirm a pending send
Step chat_call_rules(Turn& t);     // chat-app call, what-to-send question and its answer
Step open_chat_rules(Turn& t);     // send into the open chat, search box, open a chat, chat word
Step open_app_rules(Turn& t);      // open an app or a web site, reply to the open chat
Step message_check(Turn& t);       // message check
Step video_rules(Turn& t);         // video-list answers and song requests
Step last_resorts(Turn& t);        // single word, search-box follow-up, gibberish

// ---- patterns of the rules (compiled once; warmed at start-up)
// Defines a pattern accessor: compiled on first use, shared after.
#define ROUTER_PATTERN(NAME, ...)             \
  const re::Pattern& NAME() {                 \
    static const re::Pattern p(__VA_ARGS__);  \
    return p;                                 \
  }

const re::Pattern& ON_PHONE_RE();
const re::Pattern& REC_RE();
const re::Pattern& REC_STOP_RE();
const re::Pattern& REC_STATUS_RE();
const re::Pattern& CLOSE_NOT_APP_RE();
const re::Pattern& CLICK_THEN_TYPE_RE();
const re::Pattern& PRESS_WORD_RE();
const re::Pattern& OPEN_VERB_RE();
const re::Pattern& PHONE_WORD_RE();
const re::Pattern& CHOICE_WORD_RE();
const re::Pattern& ALL_WORD_RE();
const re::Pattern& TAB_WORD_RE();
const re::Pattern& CLOSE_WORD_RE();
const re::Pattern& CANCEL_WORD_RE();
const re::Pattern& DIALOG_WORD_RE();
const re::Pattern& DIALOG_CLOSE_RE();
const re::Pattern& MEDIA_MSG_RE();
const re::Pattern& REPLY_FORM_RE();
const re::Pattern& REPLY_FORM2_RE();
const re::Pattern& ABOUT_MEDIA();
const re::Pattern& WHOLE_NEXT_RE();
const re::Pattern& NEXT_WORD_RE();
const re::Pattern& OPTIONS_WORD_RE();
const re::Pattern& OTHER_CMD_RE();
const re::Pattern& PLAY_WORD_RE();
const re::Pattern& BARE_NUMBER_RE();
const re::Pattern& SONG_WORD_RE();
const re::Pattern& PLAY_VERB_RE();
const re::Pattern& NON_WORD_RE();
const re::Pattern& FOLLOW_WORD_RE();
const re::Pattern& LEADING_SEARCH_RE();
const re::Pattern& STOP_SONG_RE();
const re::Pattern& ANOTHER_SONG_RE();
const re::Pattern& PAGE_Q_RE();
const re::Pattern& PAGE_ASK_RE();
const re::Pattern& FORGET_RE();
const re::Pattern& NUM_CONFIRM_CMD_RE();
const re::Pattern& VISION_CMD_RE();
const re::Pattern& SCREEN_WORD_RE();
const re::Pattern& CAPTURE_WORD_RE();
const re::Pattern& LOOK_WORD_RE();
const re::Pattern& DEVICE_WORD_RE();
const re::Pattern& OTHER_OBJECT_RE();
const re::Pattern& WHICH_WORD_RE();
const re::Pattern& DEVICE_COUNT_RE();
const re::Pattern& CONTACT_WORD_RE();
const re::Pattern& CONTACT_COUNT_RE();
const re::Pattern& PHONE_NAME_RE();
const re::Pattern& AI_WORD_RE();
const re::Pattern& REPLY_WORD_RE();
const re::Pattern& AUTO_REPLY_RE();
const re::Pattern& SAVE_NUM_RE();
const re::Pattern& YES_SEND_RE();
const re::Pattern& PLAIN_YES_RE();
const re::Pattern& CHAT_CALL_RE();
const re::Pattern& NOT_WORD_OR_SPACE_RE();
const re::Pattern& CHAT_OPEN_VERB_RE();
const re::Pattern& CHAT_NOUN_RE();
const re::Pattern& READ_INTENT();
const re::Pattern& CLEAR_WORD_RE();
const re::Pattern& SEARCH_FOR_RE();
const re::Pattern& SEARCH_FOR2_RE();
const re::Pattern& EXCLUDED_CHAT_RE();
const re::Pattern& CHAT_WORD_RE();
const re::Pattern& CHECK_WORD_RE();
const re::Pattern& MESSAGE_WORD_RE();
const re::Pattern& CHECK_TAIL_RE();
const re::Pattern& LEADING_FILLER_RE();
const re::Pattern& LEFT_MESSAGE_RE();
const re::Pattern& SERVICE_RE();

}  // namespace router
