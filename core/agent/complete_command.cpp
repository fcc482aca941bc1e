#include "core/agent/complete_command.h"

namespace agent {

bool _never_complete(const std::string&) { return false; }

bool is_complete_command(std::string_view transcript) { return _complete_command(std::string(transcript)); }

}  // namespace agent
