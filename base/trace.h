#pragma once
// The trace log: one timestamped line per event, indented by the calling thread's nesting depth.
// The program opens it once at start-up, when tracing is on, and it stays open; nothing is
// written before that or while VANTORIX_TEST holds a value.
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace trace {

// Opens the log at `path` for appending, the user's alone (also a file an older run left
// readable), in place of one opened before. A log that cannot be opened leaves the lines to the
// console.
void open(const std::filesystem::path& path);
// The path given to open(); empty before.
std::filesystem::path path();

// Appends "HH:MM:SS <indent><text>" under the trace lock. A line the log cannot take is printed
// after "[trace]".
void t(std::string_view text) noexcept;
// t() of each line in turn, the stamp taken once, in one write: lines that belong together cost
// the log one write.
void t(std::initializer_list<std::string_view> lines) noexcept;

// Whether t() writes now.
bool on();

// The text with line feeds as blanks, cut to `limit` characters with "..." after the cut.
std::string _short(std::string_view text, std::size_t limit = 110);
// Two blanks per level of the calling thread's depth.
std::string _indent();

// One nesting level for the calling thread while it lives (call lines of wrapped operations).
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace trace
