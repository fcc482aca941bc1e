#pragma once
// The wall clock: now as seconds since 1970, and a moment as text in a strftime format, in local
// time or UTC (thread-safe: no shared buffer).
#include <ctime>
#include <string>

namespace wall_clock {

double now();
std::string local(const char* format, std::time_t t = std::time(nullptr));
std::string utc(const char* format, std::time_t t = std::time(nullptr));

}  // namespace wall_clock
