#include "core/learned/trace.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <string>

#include "settings/paths.h"
#include "base/env.h"
#include "base/print.h"

namespace trace {
namespace {

std::mutex& lock() {
  static std::mutex mu;
  return mu;
}
std::atomic<bool> enabled{false};
thread_local int depth = 0;

bool test_mode() {
  return !env::get("VANTORIX_TEST").empty();
}

std::string clock_text() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

}  // namespace

bool on() {
  if (test_mode()) return false;
  return enabled.load() || !paths::RELEASE();
}

void t(std::string_view text) {
  try {
    if (!on()) return;
    std::string line = clock_text() + " " + std::string(2 * static_cast<std::size_t>(depth), ' ');
    line.append(text);
    line.push_back('\n');
    std::lock_guard<std::mutex> g(lock());
    namespace fs = std::filesystem;
    const auto path = paths::data("trace.log");
    std::error_code ec;
    // It holds every typed command: the user's alone, also when an older run made it readable.
    static bool checked = false;
    const bool fresh = !fs::exists(path, ec);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (fresh || !checked)
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    checked = true;
    out << line;
    out.flush();
    if (!out) throw std::runtime_error("cannot write trace.log");
  } catch (const std::exception& e) {
    try {
      print::tagged("trace", print::describe(e));
    } catch (...) {
      // no output to report on either: the trace line is lost, the command goes on
    }
  }
}

void enable() {
  enabled.store(true);
  t("======== tracing on ========");
}

Scope::Scope() { ++depth; }
Scope::~Scope() { --depth; }

}  // namespace trace
