#pragma once
// Whether the words of an early clip already form a complete command, so listening can stop.
#include <string>
#include <string_view>

#include "core/agent/loop_neighbours.h"

namespace agent {

// True when no more listening is needed. Never throws: an internal failure prints
// "[poora hukm? nahi dekh paya]" with the error and gives false.
bool is_complete_command(std::string_view transcript);

// The test behind is_complete_command, filled by heard-speech repair. Until then no early clip
// counts as complete: the page waits for the end of the phrase, which is always safe.
bool _never_complete(const std::string& transcript);
inline Hook<bool(const std::string&)> _complete_command{_never_complete};

}  // namespace agent
