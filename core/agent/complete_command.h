#pragma once
// Whether the words of an early clip already form a complete command, so listening can stop.
#include <string_view>

namespace agent {

// True when no more listening is needed. Never throws: an internal failure prints
// "[poora hukm? nahi dekh paya]" with the error and gives false.
bool is_complete_command(std::string_view transcript);

}  // namespace agent
