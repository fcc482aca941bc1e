#include <system_error>

#include <fmt/printf.h>

#include "base/base64.h"
#include "base/json_io.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/skills/smart_home/smarthome.h"
#include "platform/protect.h"
#include "settings/config.h"
#include "settings/paths.h"

namespace smarthome {

namespace fs = std::filesystem;

const std::array<std::pair<const char*, const char*>, 3> KIND_WORDS{{
    {"light", R"(bulb|bulbs|light|lights|batti|battiyan|lamp|led|tubelight|tube\s*light)"},
    {"switch", "fan|pankha|pankhe|plug|socket|switch|tv|ac|cooler|geyser|heater|motor"},
    {"lock", "door|darwaza|darwaja|darwaje|darwaze|gate|lock|taala|tala"},
}};

std::mutex LOCK;

fs::path STORE() { return paths::memory("smarthome.json"); }

std::string field(const json& dev, const char* key) {
  if (!dev.is_object()) return "";
  auto it = dev.find(key);
  if (it == dev.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return config::text_form(*it);
}

namespace {

// A protected key is kept as this prefix and the base64 of the protected bytes; anything else
// is a key in the clear (a book edited by hand) and is protected at the next write.
constexpr std::string_view KEY_MARK = "vtxp1:";

std::string unprotect_key(const std::string& stored) {
  if (!text::startswith(stored, KEY_MARK)) return stored;
  auto bytes = base64::decode(stored.substr(KEY_MARK.size()));
  std::optional<std::string> plain;
  if (bytes) plain = platform::data_protection().unprotect(*bytes);
  // A key protected for another account stays as stored: the device then fails to answer,
  // and the rest of the book is still usable and written back unchanged.
  return plain ? *plain : stored;
}

std::string protect_key(const std::string& key) {
  if (text::startswith(key, KEY_MARK)) return key;
  auto sealed = platform::data_protection().protect(key);
  if (!sealed) throw std::runtime_error("the local key could not be protected");
  return std::string(KEY_MARK) + base64::encode(*sealed);
}

bool name_ok(const json& rec) {
  if (!rec.is_object()) return false;
  auto it = rec.find("name");
  return it != rec.end() && !config::is_empty(*it);
}

// The book; `broken` tells a file that exists but cannot be read as a book.
std::vector<json> read_book(bool* broken) {
  if (broken) *broken = false;
  std::vector<json> out;
  auto bytes = json_io::read_bytes(STORE());
  if (!bytes) return out;
  // A book saved by a Windows editor starts with a byte-order mark: still the same book.
  auto top = json_io::parse_checked(*bytes, json_io::FILE_DEPTH, /*allow_bom=*/true).value;
  if (!top || (!top->is_object() && !config::is_empty(*top))) {
    if (broken) *broken = true;
    return out;
  }
  if (!top->is_object()) return out;
  auto it = top->find("devices");
  if (it == top->end() || !it->is_array()) return out;
  for (const json& rec : *it) {
    if (!name_ok(rec)) continue;
    json r = rec;
    if (r.contains("local_key") && r["local_key"].is_string()) r["local_key"] = unprotect_key(r["local_key"]);
    out.push_back(std::move(r));
  }
  return out;
}

void write_locked(const std::vector<json>& devs) {
  json list = json::array();
  for (const json& d : devs) {
    json r = d;
    if (r.contains("local_key") && r["local_key"].is_string()) r["local_key"] = protect_key(r["local_key"]);
    list.push_back(std::move(r));
  }
  json_io::write_atomic(STORE(), json_io::dump_indent(json{{"devices", list}}, 2, true));
}

std::string lower_name(const json& rec) { return text::lower(field(rec, "name")); }

std::string extra_text(const json& extra, const char* key) {
  if (!extra.is_object() || !extra.contains(key) || extra[key].is_null()) return "";
  return extra[key].is_string() ? extra[key].get<std::string>() : config::text_form(extra[key]);
}

bool extra_set(const json& extra, const char* key) {
  return extra.is_object() && extra.contains(key) && !config::is_empty(extra[key]);
}

}  // namespace

std::vector<json> devices() { return read_book(nullptr); }

void _write(const std::vector<json>& devs) {
  std::lock_guard<std::mutex> hold(LOCK);
  write_locked(devs);
}

std::string kind_of(const std::string& name, const std::string& dtype) {
  std::string low = text::lower(name);
  for (const auto& [kind, words] : KIND_WORDS) {
    if (re::compile(std::string(R"(\b(?:)") + words + R"()\b)").search(low)) return kind;
  }
  return dtype == "wiz" ? "light" : "switch";
}

Result add(const std::string& name_in, const std::string& dtype_in, const std::string& addr,
           const std::string& addr2, const json& extra) {
  static const re::Pattern SPACES(R"(\s+)");
  std::string name = text::cut(text::strip(SPACES.sub(" ", name_in)), 40);
  std::string dtype = text::lower(text::strip(dtype_in));
  if (name.empty()) return {false, "Give the device a name, sir (for example: hall bulb, main door)."};
  json rec = json::object();
  rec["name"] = name;
  std::string a = text::strip(addr);
  if (dtype == "wiz") {
    static const re::Pattern IP(R"(\d{1,3}(?:\.\d{1,3}){3})");
    if (!IP.fullmatch(a)) return {false, "A WiZ bulb needs its IP address (like 192.168.0.50), sir."};
    rec["type"] = "wiz";
    rec["ip"] = a;
  } else if (dtype == "webhook") {
    static const re::Pattern SCHEME(R"(^https?://)");
    if (!SCHEME.match(a)) return {false, "A relay needs its ON/OPEN URL (starting with http), sir."};
    std::string method = text::upper(extra_text(extra, "method"));
    rec["type"] = "webhook";
    rec["on_url"] = a;
    rec["off_url"] = text::strip(addr2);
    rec["method"] = method.empty() ? "GET" : method;
  } else if (dtype == "tuya") {
    if (!extra_set(extra, "dev_id") || !extra_set(extra, "local_key") || addr.empty()) {
      return {false, "A Tuya device needs its IP, device id and local key, sir."};
    }
    std::string version = extra_text(extra, "version");
    rec["type"] = "tuya";
    rec["ip"] = a;
    rec["dev_id"] = extra["dev_id"];
    rec["local_key"] = extra["local_key"];
    rec["version"] = version.empty() ? "3.3" : version;
  } else {
    return {false, "Unknown device type, sir."};
  }
  rec["kind"] = extra_set(extra, "kind") ? extra["kind"] : json(kind_of(name, dtype));

  // Held from the read to the replace, so two changes at once cannot lose one.
  std::lock_guard<std::mutex> hold(LOCK);
  bool broken = false;
  std::vector<json> devs = read_book(&broken);
  // A book that cannot be read is set aside rather than overwritten by a list of one.
  if (broken) json_io::keep_aside(STORE());
  std::string low = text::lower(name);
  std::vector<json> kept;
  for (json& d : devs) {
    if (lower_name(d) != low) kept.push_back(std::move(d));
  }
  kept.push_back(std::move(rec));
  write_locked(kept);
  return {true, fmt::sprintf("Added %s, sir.", name)};
}

Result remove(const std::string& name) {
  std::string low = text::lower(text::strip(name));
  std::lock_guard<std::mutex> hold(LOCK);
  std::vector<json> devs = read_book(nullptr);
  std::vector<json> kept;
  for (json& d : devs) {
    if (lower_name(d) != low) kept.push_back(std::move(d));
  }
  if (kept.size() == devs.size()) return {false, fmt::sprintf("No device named %s, sir.", name)};
  write_locked(kept);
  return {true, fmt::sprintf("Removed %s, sir.", name)};
}

std::vector<json> status_list() {
  static const re::Pattern HOST(R"(^(https?://[^/]+).*$)");
  std::vector<json> rows;
  for (const json& d : devices()) {
    json row = json::object();
    row["name"] = d["name"];
    row["type"] = d.contains("type") ? d["type"] : json(nullptr);
    row["kind"] = d.contains("kind") ? d["kind"] : json(nullptr);
    std::string ip = field(d, "ip");
    row["addr"] = !ip.empty() ? ip : HOST.sub(R"(\1)", field(d, "on_url"));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace smarthome
