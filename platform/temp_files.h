#pragma once
// New files and folders in the temp folder, this user's only.
#include <filesystem>
#include <string>

namespace platform {

// Makes a new empty file <temp>/<prefix><random><suffix> (mode 0600) and returns its path.
// Throws std::system_error when none can be made.
std::filesystem::path make_temp_file(const std::string& prefix, const std::string& suffix);

// Makes a new folder <temp>/<prefix><random> (mode 0700) and returns its path. Throws
// std::system_error when none can be made.
std::filesystem::path make_temp_dir(const std::string& prefix);

}  // namespace platform
