// Teaching: the recorders' steps collected into a routine whose demonstrated values became
// slots, and the reverse filling at replay.
#include <algorithm>
#include <ctime>

#include <fmt/printf.h>

#include "base/pyprint.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/wall_clock.h"
#include "core/learned/internal.h"
#include "core/learned/learned.h"

namespace learned {

std::string _as_text(const json& v) {
  if (v.is_null()) return "";
  return pyprint::str(v);
}

std::string _slotify(const json& text, const json& values) {
  std::string out = _as_text(text);
  if (!values.is_object()) return out;
  std::vector<std::pair<std::string, std::string>> order;
  for (const auto& [slot, v] : values.items()) order.emplace_back(slot, _as_text(v));
  // Longest first, so a full name becomes one marker before its first name is looked for.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return text::len(a.second) > text::len(b.second); });
  for (const auto& [slot, raw] : order) {
    std::string v = text::strip(raw);
    if (text::len(v) < 2) continue;
    re::Pattern lit(re::escape(v), re::I);
    const std::string marker = "{" + slot + "}";
    out = lit.sub([&](const re::Match&) { return marker; }, out);
  }
  return out;
}

std::string _fill(const json& text, const json& values) {
  std::string out = _as_text(text);
  if (!values.is_object()) return out;
  for (const auto& [slot, v] : values.items()) out = text::replace(out, "{" + slot + "}", _as_text(v));
  return out;
}

Recorder::Recorder(std::string name_, std::string where_, const json& values_, std::string app_)
    : name(std::move(name_)), where(std::move(where_)), app(std::move(app_)) {
  if (values_.is_object()) values = values_;
}

Recorder& Recorder::step(const std::string& do_, const json& find, const json& value, const json& note, bool commit) {
  json f = json::object();
  if (find.is_object())
    for (const auto& [k, v] : find.items()) f[k] = v.is_string() ? json(_slotify(v, values)) : v;
  json s = json::object();
  s["do"] = do_;
  s["find"] = std::move(f);
  s["value"] = _slotify(value, values);
  s["note"] = note;
  s["commit"] = commit;
  steps.push_back(std::move(s));
  return *this;
}

std::string Recorder::save() {
  if (steps.empty()) return "";
  auto g = _hold();
  json& book = _load();
  json older = book.contains(name) && book[name].is_object() ? book[name] : json::object();
  std::vector<std::string> slot_names;
  for (const auto& [k, v] : values.items()) slot_names.push_back(k);
  std::sort(slot_names.begin(), slot_names.end(), [](const std::string& a, const std::string& b) {
    return text::to_u32(a) < text::to_u32(b);
  });
  auto counter = [&](const char* k) {
    return older.contains(k) && older[k].is_number_integer() ? older[k] : json(0);
  };
  std::string when = wall_clock::local("%Y-%m-%d %H:%M");
  json r = json::object();
  r["name"] = name;
  r["where"] = where;
  r["app"] = app;
  r["slots"] = slot_names;
  r["steps"] = steps;
  r["runs"] = counter("runs");
  r["ok"] = counter("ok");
  r["learned_at"] = when;
  // Assigning to a key already present keeps its place in the book's order.
  book[name] = std::move(r);
  _save();
  return fmt::sprintf("Learned '%s' (%d steps).", name, static_cast<int>(steps.size()));
}

Recorder record(std::string name, std::string where, const json& values, std::string app) {
  return Recorder(std::move(name), std::move(where), values, std::move(app));
}

}  // namespace learned
