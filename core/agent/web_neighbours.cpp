#include "core/agent/web_neighbours.h"

namespace agent {

std::pair<Text, Text> _no_model_answer(const Text&, const Text&) { return {"", ""}; }

}  // namespace agent
