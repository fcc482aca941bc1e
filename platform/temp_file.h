#pragma once
// Private temporary files.
#include <string>
#include <string_view>

namespace platform {

// A new, empty file of this user only (mode 0600) in the system's temporary folder, named
// <prefix><random><suffix>; its path. Throws std::system_error when none can be made.
std::string make_temp_file(std::string_view prefix, std::string_view suffix);

}  // namespace platform
