#pragma once
// What the spoken-command router calls of other subsystems, beside the skills it runs through
// TOOLS: PC control's browser and app-name helpers, the calling parsers, the device pick.
//
// Each is a hook whose stand-in declines (parsers find nothing, routers take nothing, tests say
// no) or, for an action, answers agent::NOT_READY, so an unowned utterance goes on to the model
// and nothing claims success. The owner fills a hook from its registration entry:
//     agent::_parse_video_call.set(my_parser);   // nullptr puts the stand-in back
// PC control's browser openers fail (throw) until PC control fills them.
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/agent/loop_neighbours.h"

namespace agent {

// (first, second) of a parse; no value in both when the text is not the parser's.
using TextPair = std::pair<MaybeText, MaybeText>;

TextPair _no_pair(const Text& t);
Text _not_ready2(const Text& a, const Text& b);



// ---- learned routines

// ---- the device pick: a phone picked from a numbered offer
// Makes the device the phone target and runs the action parked by the which-phone question
// when it was parked less than 120 s ago (the parked action is cleared either way); the
// selection's sentence, with the action's sentence or its failure after it.
Text _device_pick(const nlohmann::ordered_json& dev_id);

}  // namespace agent
