#pragma once
// The one way the program prints a line: "[tag] text", the text cut to a number of characters.
// Everything printed goes to standard output, which start-up may point at the log file.
#include <string>
#include <string_view>
#include <exception>

namespace print {

// Prints "[tag] text" with the text cut to its first `limit` code points (0 = no cut).
void tagged(std::string_view tag, std::string_view text, std::size_t limit = 120);

// Prints a plain line.
void line(std::string_view text);

// "<kind>: <message>" for a caught exception, the way the program names failures.
std::string describe(const std::exception& e);
// Python's printable form of a caught exception: Kind('message').
std::string python_form(const std::exception& e);

// Replaces anything that looks like an API key or bearer token with "***" so that a failure
// message can be printed or traced safely.
std::string redact(std::string_view text);

}  // namespace print
