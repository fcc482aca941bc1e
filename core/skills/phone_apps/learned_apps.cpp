// App names the user taught by answering the missing-app offer, kept in learned_apps.json.
#include <filesystem>
#include <mutex>

#include "base/json_io.h"
#include "base/print.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/skills/phone_apps/phone_apps.h"
#include "settings/paths.h"

namespace phone_apps {

namespace {

std::mutex g_mu;
std::optional<json> g_table;
// The file held something that was not a table: saved aside before the first rewrite.
bool g_unreadable = false;

std::filesystem::path learned_path() { return paths::data("learned_apps.json"); }

json& table_locked() {
  if (g_table) return *g_table;
  json t = json::object();
  std::filesystem::path p = learned_path();
  std::error_code ec;
  bool there = std::filesystem::exists(p, ec);
  std::optional<json> read = json_io::read(p);
  if (read && read->is_object())
    t = *read;
  else
    g_unreadable = there;
  g_table = std::move(t);
  return *g_table;
}

}  // namespace

std::string _learned_key(const std::optional<std::string>& spoken) {
  static const re::Pattern not_key("[^a-z0-9 ]");
  static const re::Pattern spaces(R"(\s+)");
  return text::strip(spaces.sub(" ", not_key.sub("", text::lower(spoken.value_or("")))));
}

json _learned_apps() {
  std::lock_guard<std::mutex> g(g_mu);
  return table_locked();
}

void _learn_app(const std::optional<std::string>& spoken, const std::optional<std::string>& label) {
  std::string key = _learned_key(spoken);
  if (text::len(key) < 3 || !label || label->empty() || key == text::lower(*label)) return;
  std::lock_guard<std::mutex> g(g_mu);
  json& t = table_locked();
  t[key] = *label;
  try {
    std::filesystem::path p = learned_path();
    if (g_unreadable) {
      json_io::keep_aside(p);
      g_unreadable = false;
    }
    json_io::write_atomic(p, json_io::dump_indent(t, 1, false));
  } catch (const std::exception& e) {
    print::tagged("app ka naam yaad nahi rakha ja saka", print::describe(e), 120);
  }
}

void _reset_learned() {
  std::lock_guard<std::mutex> g(g_mu);
  g_table.reset();
  g_unreadable = false;
}

}  // namespace phone_apps
