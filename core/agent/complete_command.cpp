#include "core/agent/complete_command.h"

namespace agent {

// Until the heard-speech rules are in, no early clip counts as complete: the page then waits for
// the end of the phrase, which is always safe.
bool is_complete_command(std::string_view) { return false; }

}  // namespace agent
