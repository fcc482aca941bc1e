#pragma once
// Standard output and standard error of a process that has no console.
#include <filesystem>

namespace platform {

// Sends both streams to `file` (appended to; readable by this user only) or, when `file` is
// empty or cannot be opened, to the null device; standard output is line-buffered afterwards.
// False when not even the null device could be opened: nothing changed then.
bool redirect_output(const std::filesystem::path& file);

// Empties the file that standard output goes to, when it is a regular file. Writes append, so
// the next one starts again at the beginning.
void empty_output_file();

}  // namespace platform
