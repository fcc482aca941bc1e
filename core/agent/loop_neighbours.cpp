#include "core/agent/loop_neighbours.h"

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"

namespace agent {

MaybeText _fast_route_stand_in(const Text& text) {
  _current.update(json{{"text", text}, {"question", false}, {"tool_ran", false}, {"confirmed_name", nullptr},
                       {"live", false}});
  _turn.set("n", static_cast<long long>(_turn.get_num("n")) + 1);
  return std::nullopt;
}

void _note_reply_stand_in(const Text& reply) { _turn.set("asked", text::endswith(text::rstrip(reply), "?")); }

Text _same_text(const Text& t) { return t; }
Text _empty_text() { return ""; }
MaybeText _no_answer(const Text&) { return std::nullopt; }
Words _no_words() { return {}; }
Text _no_objection(const Text&) { return ""; }
Text _no_objection2(const Text&, const json&) { return ""; }

}  // namespace agent
