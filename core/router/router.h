#pragma once
// The spoken-command router: one work-mode utterance in, the sentence of the one skill it ran
// out (the empty text included), or no value when no rule took it and a model should answer.
//
// It keeps a little state between turns: the turn record agent::_turn, the offered lists and
// the turn each was offered in (LISTS), and the device of the turn (agent::_ask_dev). It runs on
// the agent loop's thread under the PC lock, so routed turns never overlap.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/regex.h"

namespace router {

using Reply = std::optional<std::string>;

// When an offered list was last seen offered and in which turn.
struct ListMark {
  double at = 0.0;
  long long turn = 0;
};
// List name -> its mark, for the lists seen live.
extern std::map<std::string, ListMark> LISTS;

// The one entry: the rules wrapped in the turn and list bookkeeping and the paused screen task.
Reply _fast_route(const std::string& text);
// The rules alone: the prologue, then each rule in order until one takes the utterance.
Reply _fast_route_inner(const std::string& text);
// The live lists (name, offer time) in the list table's order.
std::vector<std::pair<std::string, double>> _live_lists();
// Resets one list's record; an unknown name changes nothing.
void _kill_list(std::string_view name);
// Records whether a work-mode reply asked the user a question.
void _note_reply(const std::string& reply);

const re::Pattern& UNCAUGHT_RE();
const re::Pattern& GENERIC_Q_RE();

// The router's request to repeat.
inline constexpr std::string_view UNCAUGHT = "I did not catch that, sir. Please say it again.";

}  // namespace router
