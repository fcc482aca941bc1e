#include "core/agent/loop_neighbours.h"

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"

namespace agent {

Text _same_text(const Text& t) { return t; }
Text _empty_text() { return ""; }
MaybeText _no_answer(const Text&) { return std::nullopt; }
Words _no_words() { return {}; }

}  // namespace agent
