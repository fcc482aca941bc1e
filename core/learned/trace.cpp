#include "core/learned/trace.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <string>

#include <chrono>

#include <fmt/printf.h>

#include "base/env.h"
#include "base/print.h"
#include "base/pyprint.h"
#include "base/text.h"
#include "settings/paths.h"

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
  std::string line;
  try {
    if (!on()) return;
    line = clock_text() + " " + _indent();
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
      // A log that cannot be written still shows the line itself.
      if (!line.empty()) print::tagged("trace", text::rstrip(line, "\n"), 0);
      else print::tagged("trace", print::describe(e));
    } catch (...) {
      // no output to report on either: the trace line is lost, the command goes on
    }
  }
}

std::string _short(std::string_view text_in, std::size_t limit) {
  std::string s = text::replace(text_in, "\n", " ");
  if (text::len(s) <= limit) return s;
  return text::cut(s, limit) + "...";
}

std::string _indent() { return std::string(2 * static_cast<std::size_t>(depth), ' '); }

agent::ToolFn _wrap(agent::ToolFn fn, std::string label) {
  return [fn = std::move(fn), label = std::move(label)](const agent::json& args) -> std::string {
    const auto start = std::chrono::steady_clock::now();
    auto secs = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<std::string> shown;
    if (args.is_object())
      for (const auto& [k, v] : args.items()) shown.push_back(pyprint::repr(v));
    std::string tuple = "(" + text::join(shown, ", ") + (shown.size() == 1 ? ",)" : ")");
    t("-> " + label + " " + _short(tuple, 80));
    std::string out;
    try {
      Scope deeper;
      out = fn(args);
    } catch (const std::exception& e) {
      std::string kind = print::describe(e);
      kind = kind.substr(0, kind.find(':'));
      t(fmt::sprintf("!! %s FAILED after %.1fs: %s(%s)", label, secs(), kind, text::repr(e.what())));
      throw;
    }
    t(fmt::sprintf("<- %s  %.1fs  %s", label, secs(), _short(out)));
    return out;
  };
}

void enable() {
  if (enabled.exchange(true)) return;
  // The tools the model calls that the developers follow in the trace; a name without a
  // function in the table is passed over.
  static const char* const TRACED_TOOLS[] = {"whatsapp_message", "contact_pick",   "send_to_open_chat",
                                             "open_chat_with",   "check_messages", "check_contact_messages",
                                             "open_website",     "pc_open_app"};
  for (const char* name : TRACED_TOOLS) {
    agent::ToolFn fn = agent::TOOLS.fn(name);
    if (fn) agent::TOOLS.bind(name, _wrap(std::move(fn), std::string("agent.") + name));
  }
  t("======== tracing on ========");
}

Scope::Scope() { ++depth; }
Scope::~Scope() { --depth; }

}  // namespace trace
