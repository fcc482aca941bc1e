#include "core/speech/voices.h"

#include <chrono>
#include <filesystem>

#include "settings/config.h"
#include "settings/paths.h"
#include "base/http.h"
#include "base/json_io.h"
#include "base/text.h"

namespace voices {
namespace {

namespace fs = std::filesystem;

std::mutex g_voice_mu;  // serialises writes of the voice choice
std::mutex g_down_mu;
Down g_down;

Spec from_preset(const std::string& key, const Preset& p) {
  return Spec{key, p.voice, p.rate, p.pitch, p.female, p.robot, p.label, ""};
}

bool has_devanagari(std::string_view t) {
  for (char32_t c : text::to_u32(t))
    if (c >= 0x0900 && c <= 0x097F) return true;
  return false;
}

std::string str_field(const json& obj, const char* name) {
  if (!obj.is_object()) return "";
  auto it = obj.find(name);
  if (it == obj.end() || !it->is_string()) return "";
  return text::strip(it->get<std::string>());
}

std::string setting_text(std::string_view key, const std::string& def) {
  json v = config::get(key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return def;
  return config::text_form(v);
}

Spec eleven_spec(const ElevenCfg& c) {
  return Spec{"eleven", c.voice_id, "+0%", "+0Hz", true, false, "ElevenLabs (" + c.name + ")", "elevenlabs"};
}

}  // namespace

const std::map<std::string, Preset> PRESETS = {
    {"ava", {"en-US-AvaMultilingualNeural", "+5%", "+0Hz", true, false, "Ava (American, warm)"}},
    {"emily", {"en-IE-EmilyNeural", "+5%", "+0Hz", true, false, "Emily (Irish, soft)"}},
    {"sonia", {"en-GB-SoniaNeural", "+5%", "+0Hz", true, false, "Sonia (British)"}},
    {"neerja", {"en-IN-NeerjaNeural", "+8%", "+0Hz", true, false, "Neerja (Indian)"}},
    {"prabhat", {"en-IN-PrabhatNeural", "+30%", "-6Hz", false, true, "Prabhat (the old robot voice)"}},
};
const std::vector<std::string> ORDER = {"ava", "emily", "sonia", "neerja", "prabhat"};

double _wall_now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string eleven_base() {
  std::string b = config::get_str("elevenlabs_base_url", "https://api.elevenlabs.io");
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}

std::optional<ElevenCfg> eleven_cfg() {
  try {
    json stored = json_io::read_object(paths::memory("elevenlabs.json"));
    std::string key = text::strip(config::get_str("elevenlabs_api_key"));
    // An older file may still carry the key itself.
    if (key.empty()) key = str_field(stored, "key");
    if (key.empty()) return std::nullopt;
    std::string vid = str_field(stored, "voice_id");
    std::string name = str_field(stored, "name");
    return ElevenCfg{key, vid.empty() ? ELEVEN_DEFAULT_ID : vid, name.empty() ? ELEVEN_DEFAULT_NAME : name};
  } catch (...) {
    return std::nullopt;
  }
}

Spec current() {
  try {
    std::string key = str_field(json_io::read_object(paths::memory("voice.json")), "preset");
    if (auto it = PRESETS.find(key); it != PRESETS.end()) return from_preset(key, it->second);
    if (key == "eleven") {
      if (auto cfg = eleven_cfg()) return eleven_spec(*cfg);
    }
    // The older single-voice settings.
    json old = config::get("tts_voice");
    if (old.is_string() && !old.get<std::string>().empty()) {
      std::string voice = old.get<std::string>();
      std::string rate = setting_text("tts_rate", "+30%");
      std::string pitch = setting_text("tts_pitch", "-6Hz");
      std::string low = text::lower(voice);
      for (const auto& k : ORDER) {
        const Preset& p = PRESETS.at(k);
        if (text::lower(p.voice) == low) return Spec{k, voice, rate, pitch, p.female, p.robot, p.label, ""};
      }
      return Spec{"custom", voice, rate, pitch, false, true, voice, ""};
    }
  } catch (...) {
  }
  return from_preset(DEFAULT, PRESETS.at(DEFAULT));
}

Spec for_text(std::string_view line) {
  Spec s = current();
  if (s.provider != "elevenlabs" && has_devanagari(line)) {
    s.voice = s.female ? HINDI_FEMALE : HINDI_MALE;
    s.rate = "+0%";
    s.pitch = "+0Hz";
  }
  return s;
}

Spec edge_spec(std::string_view line) {
  Spec s = for_text(line);
  if (s.provider == "elevenlabs") {
    s = from_preset("sonia", PRESETS.at("sonia"));
    if (has_devanagari(line)) {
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
  for (const auto& k : ORDER) {
    const Preset& p = PRESETS.at(k);
    out.push_back({{"key", k}, {"label", p.label}, {"female", p.female}, {"on", k == on}});
  }
  if (auto cfg = eleven_cfg())
    out.push_back({{"key", "eleven"}, {"label", "ElevenLabs (" + cfg->name + ")"}, {"female", true},
                   {"on", on == "eleven"}});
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
  bool ok = PRESETS.count(key) > 0 || (key == "eleven" && eleven_cfg().has_value());
  if (!ok) return false;
  std::lock_guard<std::mutex> g(g_voice_mu);
  json_io::write_atomic(paths::memory("voice.json"), json_io::dump_line(json{{"preset", key}}));
  return true;
}

bool eleven_save(std::string_view raw_key, std::string_view raw_vid) {
  std::string key = text::strip(raw_key);
  std::string vid = text::strip(raw_vid);
  if (!config::save_secrets(json{{"elevenlabs_api_key", key}})) return false;
  json stored{{"voice_id", vid.empty() ? std::string(ELEVEN_DEFAULT_ID) : vid},
              {"name", vid.empty() ? ELEVEN_DEFAULT_NAME : "custom"}};
  json_io::write_atomic(paths::memory("elevenlabs.json"), json_io::dump_line(stored));
  return true;
}

std::string eleven_mp3(std::string_view line, std::optional<std::string> voice_id, std::optional<std::string> key) {
  if (!key || !voice_id) {
    auto cfg = eleven_cfg();
    if (!key && cfg) key = cfg->key;
    if (!voice_id) voice_id = cfg ? cfg->voice_id : std::string(ELEVEN_DEFAULT_ID);
  }
  if (!key || key->empty()) throw ElevenError("no elevenlabs key");
  // The key travels in a header: one with a line break or control character inside would add
  // headers of its own, so it is refused here as the service refuses a bad key.
  for (unsigned char c : *key)
    if ((c < 0x20 && c != '\t') || c == 0x7f) throw ElevenError("elevenlabs key holds a control character", 401);
  if (voice_id->empty()) voice_id = ELEVEN_DEFAULT_ID;

  http::Request req;
  req.method = "POST";
  // The voice id comes from the user: encoded so it stays one path segment.
  req.url = eleven_base() + "/v1/text-to-speech/" + http::percent_encode(*voice_id) +
            "?output_format=mp3_44100_128";
  req.headers = {{"xi-api-key", *key}, {"Content-Type", "application/json"}, {"Accept", "audio/mpeg"}};
  req.body = http::dump_ascii(json{{"text", std::string(line)}, {"model_id", ELEVEN_MODEL}});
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
