/*
 * Reads the system clock as fractional seconds and turns a time_t into text; the local and UTC
 * variants differ only in the call that fills the std::tm before one common strftime step.
 */
#include "base/wall_clock.h"

#include <chrono>

namespace wall_clock {
namespace {

std::string format_tm(const char* format, const std::tm& tm) {
  char buf[128] = {};
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

}  // namespace

double now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string local(const char* format, std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return format_tm(format, tm);
}

std::string utc(const char* format, std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return format_tm(format, tm);
}

}  // namespace wall_clock
