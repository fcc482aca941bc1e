#include "settings/config.h"

#include "base/env.h"
#include "settings/paths.h"
#include "settings/secret_store.h"
#include "settings/ssl_roots.h"
#include "base/json_io.h"
#include "base/text.h"
#include "base/yesno.h"
#include "platform/dirs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace config {
namespace fs = std::filesystem;

namespace {

using Map = std::shared_ptr<const json>;
using FoundKeys = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Vendor key prefixes, compared case-sensitively with the start of a piece of a key file.
const std::vector<std::pair<std::string, std::vector<std::string>>>& key_kinds() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
      {"groq", {"gsk_"}},
      {"gemini", {"AIza", "AQ."}},
  };
  return kinds;
}

struct State {
  fs::path here, config_path, settings_path, secrets_path, key_dir, backup_key_file;
  FoundKeys found;
  Map cfg, settings, secrets;
  Attributes attrs;
};

std::mutex g_load_mu;     // guards g_state creation
std::mutex g_maps_mu;     // guards swapping the two saved maps
std::mutex g_save_mu;     // saves share one temporary file name each
std::shared_ptr<State> g_state;
std::string g_here_override;  // tests only

bool unset(const json& v) { return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()); }

std::string upper_ascii(std::string_view key) {
  std::string out(key);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// ---- developer key files -------------------------------------------------------------

std::optional<std::string> read_key_file(const fs::path& path) {
  auto bytes = json_io::read_bytes(path);
  if (!bytes || !text::valid_utf8(*bytes)) return std::nullopt;
  std::string_view b = *bytes;
  if (b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
  std::string t = text::strip(b);
  while (t.rfind("\xEF\xBB\xBF", 0) == 0) t.erase(0, 3);
  if (t.empty()) return std::nullopt;
  return t;
}

std::string file_ending(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  bool other_before = false;
  for (std::size_t i = 0; i < dot; ++i)
    if (name[i] != '.') other_before = true;
  if (!other_before) return "";
  std::string e = name.substr(dot);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

FoundKeys scan_key_dir(const fs::path& dir) {
  FoundKeys found;
  for (const auto& [kind, _] : key_kinds()) found.push_back({kind, {}});
  if (paths::RELEASE()) return found;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return found;
  for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::string ending = file_ending(name);
    if (ending != ".txt" && ending != ".csv" && ending != ".key" && !ending.empty()) continue;
    std::string content = read_key_file(dir / name).value_or("");
    std::replace(content.begin(), content.end(), ',', ' ');
    for (std::string piece : text::split(content)) {
      piece = text::strip(piece);
      piece = text::strip(piece, "\"");
      piece = text::strip(piece, "'");
      while (piece.rfind("\xEF\xBB\xBF", 0) == 0) piece.erase(0, 3);
      if (text::len(piece) < 20) continue;
      for (std::size_t k = 0; k < key_kinds().size(); ++k) {
        for (const auto& prefix : key_kinds()[k].second) {
          auto& list = found[k].second;
          if (piece.compare(0, prefix.size(), prefix) == 0 &&
              std::find(list.begin(), list.end(), piece) == list.end()) {
            list.push_back(piece);
            break;
          }
        }
      }
    }
  }
  return found;
}

// ---- loading -------------------------------------------------------------------------

json load_file(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return json::object();
  auto v = json_io::read(p, true);
  // Anything but an object gives no settings, so lookups never see a list or a number.
  if (!v || !v->is_object()) return json::object();
  return *v;
}

std::optional<std::string> as_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

long whole_number(const json& v, long def) {
  if (is_empty(v)) return def;
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_integer()) return v.get<long>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d)) return def;
    return static_cast<long>(std::trunc(d));
  }
  if (v.is_string()) {
    std::string t = text::strip(v.get<std::string>());
    std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (i >= t.size()) return def;
    for (std::size_t j = i; j < t.size(); ++j)
      if (t[j] < '0' || t[j] > '9') return def;
    try {
      return std::stol(t);
    } catch (const std::exception&) {
      return def;
    }
  }
  return def;
}

double fraction_number(const json& v, double def) {
  if (is_empty(v)) return def;
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    std::string t = text::strip(v.get<std::string>());
    if (t.empty()) return def;
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // strtod also reads hex and "inf"; only plain decimals are settings.
    bool plain = t.find_first_not_of("+-0123456789.eE") == std::string::npos;
    if (!plain || end != t.c_str() + t.size()) return def;
    return d;
  }
  return def;
}

std::string text_or_form(const json& v) {
  if (v.is_null()) return "";
  return text_form(v);
}

json lookup(const State& s, std::string_view key, const json& def);

void compute_attributes(State& s) {
  auto get = [&s](std::string_view key, const json& def = nullptr) { return lookup(s, key, def); };
  Attributes& a = s.attrs;
  a.GEMINI_API_KEY = as_text(get("gemini_api_key"));
  json backup = get("gemini_api_key_backup");
  if (is_empty(backup)) {
    std::optional<std::string> file;
    if (!paths::RELEASE()) file = read_key_file(s.backup_key_file);
    a.GEMINI_API_KEY_BACKUP = file;
  } else {
    a.GEMINI_API_KEY_BACKUP = as_text(backup);
  }
  if (a.GEMINI_API_KEY_BACKUP == a.GEMINI_API_KEY) a.GEMINI_API_KEY_BACKUP.reset();

  std::vector<std::string> keys;
  auto add = [&](const std::optional<std::string>& k) {
    if (!k) return;
    std::string t = text::strip(*k);
    if (!t.empty() && std::find(keys.begin(), keys.end(), t) == keys.end()) keys.push_back(t);
  };
  add(a.GEMINI_API_KEY);
  add(a.GEMINI_API_KEY_BACKUP);
  json listed = get("gemini_api_keys");
  if (listed.is_array())
    for (const auto& k : listed) add(as_text(k));
  for (const auto& k : s.found[1].second) add(k);
  a.GEMINI_KEYS = keys;

  a.GEMINI_MODEL = text_or_form(get("gemini_model", "gemini-flash-lite-latest"));
  a.GEMINI_STT_MODEL = text_or_form(get("stt_model", "gemini-flash-lite-latest"));
  a.GEMINI_STT_FALLBACK = text_or_form(get("stt_fallback_model", "gemini-flash-latest"));

  json groq = get("groq_key");
  if (!is_empty(groq) && groq.is_string()) a.GROQ_KEY = groq.get<std::string>();
  else if (!env::get("GROQ_API_KEY").empty()) a.GROQ_KEY = env::get("GROQ_API_KEY");
  else if (!s.found[0].second.empty()) a.GROQ_KEY = s.found[0].second.front();
  else a.GROQ_KEY = "";

  a.ASSISTANT_NAME = text_or_form(get("assistant_name", "Vantorix"));
  a.USER_NAME = get("user_name", "Sir");
  a.IS_CREATOR = is_true_word(get("creator", false));
  a.PHONE_AUTO_SEND = !is_false_word(get("phone_auto_send", true));
  a.CONFIRM_NUMBER_CALL = !is_false_word(get("confirm_number_call", true));
  a.VISION_AUTO_FALLBACK = !is_false_word(get("vision_auto_fallback", true));
  a.VISION_MAX_STEPS = whole_number(get("vision_max_steps", 10), 10);
  a.VISION_FALLBACK_STEPS = whole_number(get("vision_fallback_steps", 5), 5);
  a.VISION_MAX_SECONDS = fraction_number(get("vision_max_seconds", 60), 60.0);
}

std::shared_ptr<State> state() {
  std::lock_guard<std::mutex> lock(g_load_mu);
  if (g_state) return g_state;
  vantorix_main::_ssl_roots();  // the certificate variable before anything reads settings
  auto s = std::make_shared<State>();
  s->here = g_here_override.empty() ? paths::APP_DIR() : fs::path(g_here_override);
  s->config_path = s->here / "config.json";
  s->settings_path = paths::data("settings.json");
  s->secrets_path = paths::data("secrets.dat");
  s->key_dir = platform::home_dir() / "OneDrive" / "Documents" / "Ostrel";
  s->backup_key_file = s->key_dir / "key.txt";
  s->found = scan_key_dir(s->key_dir);
  s->cfg = std::make_shared<const json>(load_file(s->config_path));
  s->settings = std::make_shared<const json>(_load_settings());
  json secrets;
  try {
    secrets = secret_store::load(s->secrets_path);
  } catch (const std::exception&) {
    secrets = json::object();
  }
  s->secrets = std::make_shared<const json>(std::move(secrets));
  compute_attributes(*s);
  g_state = s;
  return s;
}

std::pair<Map, Map> saved_maps(const State& s) {
  std::lock_guard<std::mutex> lock(g_maps_mu);
  return {s.secrets, s.settings};
}

json lookup(const State& s, std::string_view key, const json& def) {
  std::string e = env::get(upper_ascii(key));
  if (!e.empty()) return e;
  auto [secrets, settings] = saved_maps(s);
  std::string k(key);
  for (const Map& m : {secrets, settings}) {
    auto it = m->find(k);
    if (it != m->end() && !unset(*it)) return *it;
  }
  auto it = s.cfg->find(k);
  if (it != s.cfg->end()) return *it;
  return def;
}

}  // namespace

// ---- public ---------------------------------------------------------------------------

void load() { (void)attrs(); }

const Attributes& attrs() { return state()->attrs; }

const FoundKeys& _found_keys() { return state()->found; }

json get(std::string_view key, const json& def) { return lookup(*state(), key, def); }

std::string get_str(std::string_view key, std::string_view def) {
  json v = get(key);
  if (is_empty(v)) return std::string(def);
  if (v.is_string()) return v.get<std::string>();
  return text_form(v);
}

bool flag_on(std::string_view key, bool def) { return !is_false_word(get(key, def)); }

std::string text_form(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_null()) return "None";
  if (v.is_number_float()) {
    std::string t = v.dump();
    if (t.find_first_of(".eE") == std::string::npos && t.find_first_of("ni") == std::string::npos) t += ".0";
    return t;
  }
  if (v.is_number()) return v.dump();
  return json_io::dump_line(v);
}

bool is_empty(const json& v) {
  if (v.is_null()) return true;
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number_integer()) return v.get<long long>() == 0;
  if (v.is_number_unsigned()) return v.get<unsigned long long>() == 0;
  if (v.is_number_float()) return v.get<double>() == 0.0;
  if (v.is_string()) return v.get_ref<const std::string&>().empty();
  return v.empty();
}

bool is_false_word(const json& v) { return yesno::is_no_word(text_form(v)); }

bool is_true_word(const json& v) { return yesno::is_yes_word(text_form(v)); }

json _load_settings() {
  auto v = json_io::read(paths::data("settings.json"), true);
  if (v && v->is_object()) return *v;
  return json::object();
}

json save_settings(const json& updates) {
  std::lock_guard<std::mutex> lock(g_save_mu);
  auto s = state();
  fs::path path = s->settings_path;
  json merged = _load_settings();
  std::error_code ec;
  // A file we could not read is kept aside rather than lost to the rewrite.
  if (merged.empty() && fs::is_regular_file(path, ec)) {
    auto raw = json_io::read(path, true);
    if (!raw || !raw->is_object()) json_io::keep_aside(path);
  }
  if (updates.is_object())
    for (auto it = updates.begin(); it != updates.end(); ++it)
      if (!it.value().is_null()) merged[it.key()] = it.value();
  fs::create_directories(fs::absolute(path).parent_path());
  json_io::write_atomic(path, json_io::dump_indent1_crlf(merged));
  auto fresh = std::make_shared<const json>(merged);
  {
    std::lock_guard<std::mutex> maps(g_maps_mu);
    s->settings = fresh;
  }
  return merged;
}

bool save_secrets(const json& updates) {
  std::lock_guard<std::mutex> lock(g_save_mu);
  auto s = state();
  fs::path path = s->secrets_path;
  json merged = secret_store::load(path);
  if (updates.is_object()) {
    for (auto it = updates.begin(); it != updates.end(); ++it) {
      const json& v = it.value();
      std::string t = v.is_string() ? v.get<std::string>() : (is_empty(v) ? "" : text_form(v));
      t = text::strip(t);
      if (!t.empty()) merged[it.key()] = t;
      else merged.erase(it.key());
    }
  }
  // A file we could not read (damaged, or protected under another key) is kept aside rather
  // than lost to the rewrite.
  if (secret_store::unreadable(path)) json_io::keep_aside(path);
  bool ok = secret_store::save(path, merged);
  auto fresh = std::make_shared<const json>(merged);
  {
    std::lock_guard<std::mutex> maps(g_maps_mu);
    s->secrets = fresh;
  }
  return ok;
}

std::string display_name() {
  const json& u = attrs().USER_NAME;
  std::string t = is_empty(u) ? "" : text_form(u);
  t = text::strip(t);
  std::string low = text::lower(t);
  if (low.empty() || low == "sir" || low == "madam" || low == "user") return "";
  return t;
}

void _reset_for_tests(const std::string& program_dir) {
  std::lock_guard<std::mutex> lock(g_load_mu);
  g_here_override = program_dir;
  // Kept alive: callers may still hold references into an older load.
  static std::vector<std::shared_ptr<State>> retired;
  if (g_state) retired.push_back(g_state);
  g_state.reset();
}

}  // namespace config
