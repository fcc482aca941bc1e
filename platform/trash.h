#pragma once
// The recycle bin: the freedesktop Trash in the user's home (files/ and info/*.trashinfo).
#include <filesystem>

namespace platform {

// The home trash folder: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::filesystem::path home_trash_dir();

// Moves a file or folder into the home trash with its .trashinfo record and returns its new
// path. Throws std::filesystem::filesystem_error or std::runtime_error when it cannot.
std::filesystem::path move_to_trash(const std::filesystem::path& target);

}  // namespace platform
