#include "core/speech/voices.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "settings/config.h"
#include "settings/kept.h"
#include "settings/paths.h"
#include "base/http.h"
#include "base/json_io.h"
#include "base/pyprint.h"
#include "base/scripts.h"
#include "base/text.h"

namespace voices {
namespace {

namespace fs = std::filesystem;

std::mutex g_voice_mu;  // serialises writes of the voice choice
std::mutex g_down_mu;
Down g_down;

// Secrets keys: the current one, and the name an earlier version stored the key under.
constexpr const char* KEY_SETTING = "elevenlabs_key";
constexpr const char* OLD_KEY_SETTING = "elevenlabs_api_key";

// A member read as text: no value (missing, null, false, 0, [] or {}) gives "", text is
// stripped, anything else makes the whole record unusable.
struct BadMember : std::runtime_error {
  BadMember() : std::runtime_error("not a text") {}
};
std::string text_member(const json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end() || config::is_empty(*it)) return "";
  if (!it->is_string()) throw BadMember();
  return text::strip(it->get<std::string>());
}

// The text a normaliser works on: an empty value (null, false, zero, "") gives "".
std::string norm_text(const json& val) {
  if (val.is_null() || config::is_empty(val)) return "";
  return text::strip(pyprint::str(val));
}

// Python's float() of a plain decimal text; no value for anything else, and for infinities
// and NaN, which have no nearest whole number.
std::optional<double> decimal(std::string_view raw) {
  std::string t = text::strip(raw);
  if (t.empty()) return std::nullopt;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double f = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

// Nearest whole number, halves to even, with its sign; never "-0".
std::string signed_whole(double f) {
  double r = std::nearbyint(f) + 0.0;
  return fmt::format("{:+.0f}", r);
}

std::string old_key_in_secrets() { return text::strip(config::get_str(OLD_KEY_SETTING)); }

}  // namespace

const std::map<std::string, Spec> PRESETS = [] {
  std::map<std::string, Spec> by_key;
  for (Spec s : {
           Spec{"ava", "en-US-AvaMultilingualNeural", "+5%", "+0Hz", true, false, "Ava (American, warm)", ""},
           Spec{"emily", "en-IE-EmilyNeural", "+5%", "+0Hz", true, false, "Emily (Irish, soft)", ""},
           Spec{"sonia", "en-GB-SoniaNeural", "+5%", "+0Hz", true, false, "Sonia (British)", ""},
           Spec{"neerja", "en-IN-NeerjaNeural", "+8%", "+0Hz", true, false, "Neerja (Indian)", ""},
           Spec{"prabhat", "en-IN-PrabhatNeural", "+30%", "-6Hz", false, true, "Prabhat (the old robot voice)", ""},
       })
    by_key.emplace(s.key, s);
  return by_key;
}();
const std::vector<std::string> ORDER = {"ava", "emily", "sonia", "neerja", "prabhat"};

std::string eleven_base() {
  std::string b = config::get_str("elevenlabs_base_url", "https://api.elevenlabs.io");
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}

json _cfg(std::string_view key) {
  try {
    json v = config::get(key);
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return nullptr;
    return v;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::string _me() {
  try {
    std::string name = config::attrs().ASSISTANT_NAME;
    if (!name.empty()) return name;
  } catch (const std::exception&) {
    // no readable assistant name: the program's own
  }
  return "Vantorix";
}

std::string fx_percent(const json& val, std::string_view def) {
  std::string v = norm_text(val);
  if (v.empty()) return std::string(def);
  if (text::endswith(v, "%") && (text::startswith(v, "+") || text::startswith(v, "-"))) return v;
  auto f = decimal(text::rstrip(v, "%"));
  if (!f) return std::string(def);
  bool has_pct = v.find('%') != std::string::npos;
  double pct = (*f >= 0.2 && *f <= 3.0 && !has_pct) ? (*f - 1.0) * 100.0 : *f;
  if (!std::isfinite(pct)) return std::string(def);
  return signed_whole(pct) + "%";
}

std::string fx_hz(const json& val, std::string_view def) {
  std::string v = norm_text(val);
  if (v.empty()) return std::string(def);
  std::string low = text::lower(v);
  if (text::endswith(low, "hz") && (text::startswith(v, "+") || text::startswith(v, "-"))) return v;
  auto f = decimal(text::rstrip(low, "hz"));
  if (!f) return std::string(def);
  return signed_whole(*f) + "Hz";
}

std::optional<ElevenCfg> eleven_cfg() {
  try {
    auto stored = json_io::read(paths::memory("elevenlabs.json"));
    if (!stored || !stored->is_object()) return std::nullopt;
    std::string key = text::strip(config::get_str(KEY_SETTING));
    if (key.empty()) key = old_key_in_secrets();
    bool from_file = false;
    if (key.empty()) {
      key = text_member(*stored, "key");
      from_file = !key.empty();
    }
    if (key.empty()) return std::nullopt;
    std::string vid = text_member(*stored, "voice_id");
    std::string name = text_member(*stored, "name");
    ElevenCfg cfg{key, vid.empty() ? ELEVEN_DEFAULT_ID : vid, name.empty() ? ELEVEN_DEFAULT_NAME : name};
    if (from_file) {
      // A key left in the plain file by an older version moves into the protected store; the
      // file keeps it only when the store cannot take it.
      try {
        if (config::save_secrets(json{{KEY_SETTING, key}})) {
          json rest = *stored;
          rest.erase("key");
          json_io::write_atomic(paths::memory("elevenlabs.json"), json_io::dump_line_ascii(rest));
        }
      } catch (const std::exception&) {
        // the move can wait: the key still works from the plain file, and the next read retries
      }
    }
    return cfg;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Spec> _eleven_preset() {
  auto c = eleven_cfg();
  if (!c) return std::nullopt;
  return Spec{"eleven", c->voice_id, "+0%", "+0Hz", true, false, "ElevenLabs (" + c->name + ")", "elevenlabs"};
}

std::vector<std::pair<std::string, Spec>> _all() {
  std::vector<std::pair<std::string, Spec>> out;
  for (const auto& k : ORDER) out.emplace_back(k, PRESETS.at(k));
  if (auto e = _eleven_preset()) out.emplace_back("eleven", *e);
  return out;
}

namespace {
std::optional<Spec> find_in(const std::vector<std::pair<std::string, Spec>>& all, const std::string& key) {
  for (const auto& [k, s] : all)
    if (k == key) return s;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> _saved() {
  try {
    auto stored = kept::read(paths::memory("voice.json"));
    if (!stored) return std::nullopt;
    json obj = config::is_empty(*stored) ? json::object() : *stored;
    if (!obj.is_object()) return std::nullopt;
    std::string key;
    if (auto it = obj.find("preset"); it != obj.end() && !it->is_null() && !(it->is_string() && it->get<std::string>().empty()))
      key = text::lower(text::strip(pyprint::str(*it)));
    if (find_in(_all(), key)) return key;
  } catch (const std::exception&) {
    // an unreadable choice counts as none
  }
  return std::nullopt;
}

Spec current() {
  try {
    if (auto key = _saved()) {
      if (auto s = find_in(_all(), *key)) return *s;
    }
    json old = _cfg("tts_voice");
    std::string voice = old.is_null() ? "" : text::strip(pyprint::str(old));
    if (!voice.empty()) {
      std::string rate = fx_percent(_cfg("tts_rate"), "+30%");
      std::string pitch = fx_hz(_cfg("tts_pitch"), "-6Hz");
      std::string low = text::lower(voice);
      for (const auto& k : ORDER) {
        Spec p = PRESETS.at(k);
        if (text::lower(p.voice) == low) {
          p.rate = rate;
          p.pitch = pitch;
          return p;
        }
      }
      return Spec{"custom", voice, rate, pitch, false, true, voice, ""};
    }
  } catch (const std::exception&) {
    // an unreadable voice file: the default voice
  }
  return PRESETS.at(DEFAULT);
}

Spec for_text(std::string_view line) {
  Spec s = current();
  if (s.provider != "elevenlabs" && text::has_devanagari(line)) {
    s.voice = s.female ? HINDI_FEMALE : HINDI_MALE;
    s.rate = "+0%";
    s.pitch = "+0Hz";
  }
  return s;
}

Spec edge_spec(std::string_view line) {
  Spec s = for_text(line);
  if (s.provider == "elevenlabs") {
    s = PRESETS.at("sonia");
    if (text::has_devanagari(line)) {
      s.voice = HINDI_FEMALE;
      s.rate = "+0%";
      s.pitch = "+0Hz";
    }
  }
  return s;
}

json options() {
  std::string on = current().key;
  json out = json::array();
  for (const auto& [k, s] : _all())
    out.push_back({{"key", k}, {"label", s.label}, {"female", s.female}, {"on", k == on}});
  return out;
}

std::string first_name(std::string_view key) {
  if (key == "eleven") return "ElevenLabs";
  if (auto it = PRESETS.find(std::string(key)); it != PRESETS.end()) {
    auto words = text::split(it->second.label);
    return words.empty() ? std::string(key) : words.front();
  }
  return std::string(key);
}

bool choose(std::string_view raw) {
  std::string key = text::lower(text::strip(raw));
  if (!find_in(_all(), key)) return false;
  std::lock_guard<std::mutex> g(g_voice_mu);
  json_io::write_atomic(paths::memory("voice.json"), json_io::dump_line(json{{"preset", key}}));
  return true;
}

bool eleven_save(std::string_view raw_key, std::string_view raw_vid, std::string_view raw_name) {
  std::string key = text::strip(raw_key);
  // The older secrets name goes at the same save, so only one copy of the key is kept.
  if (!config::save_secrets(json{{KEY_SETTING, key}, {OLD_KEY_SETTING, ""}})) return false;
  std::string vid = text::strip(raw_vid.empty() ? std::string_view(ELEVEN_DEFAULT_ID) : raw_vid);
  std::string name = text::strip(!raw_name.empty() ? raw_name
                                 : !raw_vid.empty() ? std::string_view("custom")
                                                    : std::string_view(ELEVEN_DEFAULT_NAME));
  json stored{{"voice_id", vid}, {"name", name}};
  json_io::write_atomic(paths::memory("elevenlabs.json"), json_io::dump_line_ascii(stored));
  return true;
}

std::string eleven_mp3(std::string_view line, std::optional<std::string> voice_id, std::optional<std::string> key) {
  ElevenCfg cfg = eleven_cfg().value_or(ElevenCfg{});
  if (!key || key->empty()) key = cfg.key;
  if (!voice_id || voice_id->empty()) voice_id = cfg.voice_id.empty() ? std::string(ELEVEN_DEFAULT_ID) : cfg.voice_id;
  if (!key || key->empty()) throw ElevenError("no elevenlabs key");
  // The key travels in a header: one with a line break or control character inside would add
  // headers of its own, so it is refused here as the service refuses a bad key.
  for (unsigned char c : *key)
    if ((c < 0x20 && c != '\t') || c == 0x7f) throw ElevenError("elevenlabs key holds a control character", 401);
  http::Request req;
  req.method = "POST";
  // The voice id comes from the user: encoded so it stays one path segment.
  req.url = eleven_base() + "/v1/text-to-speech/" + http::percent_encode(*voice_id) +
            "?output_format=mp3_44100_128";
  req.headers = {{"xi-api-key", *key}, {"Content-Type", "application/json"}, {"Accept", "audio/mpeg"}};
  req.body = json_io::dump_line_ascii(json{{"text", std::string(line)}, {"model_id", ELEVEN_MODEL}});
  if (ELEVEN_HTTP) return ELEVEN_HTTP(req.url, req.body, req.headers);
  req.timeout = std::chrono::seconds(20);
  req.total_timeout = std::chrono::seconds(20);
  http::Response r = http::send(req);
  if (!r.answered()) throw ElevenError("elevenlabs unreachable: " + r.error);
  if (!r.ok())
    throw ElevenError("elevenlabs " + std::to_string(r.status) + ": " + text::cut(http::decode_lossy(r.body), 300),
                      r.status);
  if (r.body.size() < 200) throw ElevenError("elevenlabs gave no audio");
  return r.body;
}

Down eleven_down_record() {
  std::lock_guard<std::mutex> g(g_down_mu);
  return g_down;
}

void set_eleven_down(Down d) {
  std::lock_guard<std::mutex> g(g_down_mu);
  g_down = std::move(d);
}

bool eleven_down() {
  double now = NOW_FN();
  std::lock_guard<std::mutex> g(g_down_mu);
  return now < g_down.until;
}

void eleven_failed(const std::exception& e) {
  set_eleven_down(Down{NOW_FN() + 600.0, text::cut(e.what(), 120)});
}

std::string eleven_why(const std::exception& e) {
  std::optional<long> status;
  if (auto* ee = dynamic_cast<const ElevenError*>(&e)) status = ee->status();
  if (status == 401) return "The ElevenLabs key was rejected, sir.";
  if (status == 402 || status == 429) return "That ElevenLabs account has no credits left right now, sir.";
  if (status == 404) return "ElevenLabs does not know that voice ID, sir.";
  return "I could not reach ElevenLabs just now, sir.";
}

}  // namespace voices
