#include "core/brains/brain_groq.h"

#include <fmt/printf.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>

#include "base/json_io.h"
#include "base/env.h"
#include "settings/config.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/brains/brain_bedrock.h"
#include "core/brains/kept_bytes.h"

namespace brain_groq {
namespace {

constexpr const char* kDefaultBase = "https://api.groq.com/openai/v1";
const std::vector<std::string> kBuiltIn = {"openai/gpt-oss-120b", "openai/gpt-oss-20b", "qwen/qwen3.8-27b"};

std::mutex g_blocked_mu;
std::map<std::string, double, std::less<>> g_blocked;  // model -> wall-clock end of its pause

// Python's float() of a text: surrounding spaces allowed, nothing else after the number.
std::optional<double> parse_float(std::string_view s) {
  std::string t = text::strip(s);
  if (t.empty() || t.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(std::max(n, 0));
  return out;
}

[[noreturn]] void raise_status(const http::Response& resp) {
  std::string d = brains::detail(resp.body, {key()});
  if (resp.status == 429) throw brains::QuotaError(d);
  if (resp.status == 401 || resp.status == 403)
    throw brains::ServiceError(resp.status, "groq key is wrong or disabled: " + d);
  throw brains::ServiceError(resp.status, fmt::sprintf("groq %d: %s", resp.status, d));
}

}  // namespace

// ---- settings, availability, headers

std::string BASE() {
  return text::rstrip(text::strip(config::get_str("groq_base_url", kDefaultBase)), "/");
}

std::string key() {
  std::string k = config::attrs().GROQ_KEY;
  if (k.empty()) k = brains::setting("groq_key");
  if (k.empty()) k = env::get("GROQ_API_KEY");
  return text::strip(k);
}

std::string model() {
  return text::strip(brains::setting_set("groq_model") ? brains::setting("groq_model") : kBuiltIn[0]);
}

std::vector<std::string> models() {
  json listed = config::get("groq_models");
  if (listed.is_array() && !listed.empty()) {
    std::vector<std::string> out;
    for (const auto& e : listed) {
      std::string t = text::strip(config::text_form(e));
      if (!t.empty()) out.push_back(t);
    }
    return out;
  }
  std::vector<std::string> out{model()};
  for (const auto& m : kBuiltIn)
    if (m != out[0]) out.push_back(m);
  return out;
}

std::string vision_model() { return text::strip(brains::setting("groq_vision_model")); }

bool available() { return !key().empty(); }

bool vision_available() { return available() && !vision_model().empty(); }

std::string stt_model() {
  std::string m = text::strip(brains::setting("groq_stt_model"));
  return m.empty() ? "whisper-large-v3-turbo" : m;
}

std::string stt_language() {
  std::string v = brains::setting_set("groq_stt_language") ? brains::setting("groq_stt_language") : "auto";
  v = text::lower(text::strip(v));
  return (v.empty() || v == "auto" || v == "none") ? "" : v;
}

http::Headers _headers(const http::Headers& extra) {
  http::Headers h = {{"Authorization", "Bearer " + key()},
                     {"User-Agent", "ostrel/1.0 (+vantorix; " + http::client_name() + ")"},
                     {"Accept", "application/json"}};
  for (const auto& e : extra) {
    auto it = std::find_if(h.begin(), h.end(), [&](const auto& p) { return p.first == e.first; });
    if (it != h.end()) it->second = e.second;
    else h.emplace_back(e.first, e.second);
  }
  return h;
}

// ---- pauses

double blocked_for(std::string_view name) {
  double until = 0.0;
  {
    std::lock_guard<std::mutex> lock(g_blocked_mu);
    auto it = g_blocked.find(name);
    if (it != g_blocked.end()) until = it->second;
  }
  return std::max(0.0, until - NOW_FN());
}

void _clear_blocked() {
  std::lock_guard<std::mutex> lock(g_blocked_mu);
  g_blocked.clear();
}

double _retry_after(std::string_view detail) {
  static const re::Pattern kWait(R"(try again in (?:(\d+)m)?([\d.]+)s)", re::I);
  auto m = kWait.search(detail);
  if (!m) return 0.0;
  double minutes = 0.0;
  if (m->has(1)) {
    auto v = parse_float(m->group(1));
    if (!v) return 0.0;
    minutes = *v;
  }
  auto secs = parse_float(m->group(2));
  if (!secs) return 0.0;
  return minutes * 60 + *secs;
}

std::string limit_kind(std::string_view detail) {
  std::string low = text::lower(detail);
  for (const char* w : {"per day", "tpd", "rpd"})
    if (low.find(w) != std::string::npos) return "din";
  for (const char* w : {"per minute", "tpm", "rpm"})
    if (low.find(w) != std::string::npos) return "minute";
  return "";
}

// ---- transport

json _post(std::string_view path, const json& body, double timeout) {
  return _post(path, http::dump_ascii(body), "application/json", timeout);
}

json _post(std::string_view path, const std::string& bytes, const std::string& ctype, double timeout) {
  return brains::post_json(SEND_FN, BASE() + std::string(path), _headers({{"Content-Type", ctype}}), bytes,
                           std::chrono::milliseconds(static_cast<long>(timeout * 1000)), raise_status);
}

// ---- chat and vision

json _as_tools(const std::vector<ToolSpec>& tool_specs) { return brain_bedrock::_as_tools(tool_specs); }

Answer _unpack(const json& data) { return brains::unpack(data); }

namespace {

// The tool list comes with every call: its serialised form is kept.
std::shared_ptr<const std::string> tools_bytes(const std::vector<ToolSpec>& specs) {
  static brains::KeptBytes<std::vector<ToolSpec>> kept;
  return kept.get(
      specs, [](const auto& s) { return http::dump_ascii(_as_tools(s)); },
      [](const std::vector<ToolSpec>& a, const std::vector<ToolSpec>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ToolSpec& x, const ToolSpec& y) {
          return x.name == y.name && x.description == y.description && x.parameters == y.parameters;
        });
      });
}

}  // namespace

Answer ask(std::string_view system, const std::vector<Turn>& turns, const std::vector<ToolSpec>& tool_specs,
           int max_tokens) {
  if (!available()) throw std::runtime_error("groq key is not configured");
  json msgs = brains::messages(system, turns);
  if (!brains::has_turns(msgs)) throw std::invalid_argument("nothing to say");
  std::shared_ptr<const std::string> tools = tool_specs.empty() ? nullptr : tools_bytes(tool_specs);

  auto one = [&](const std::string& name) -> Answer {
    json body = {{"model", name}, {"messages", msgs}, {"max_tokens", max_tokens}, {"temperature", 0.4}};
    std::string bare = http::dump_ascii(body);
    if (tools) {
      // "tools" comes last: the body without it, its closing brace moved past the kept list.
      std::string with = bare.substr(0, bare.size() - 1) + ",\"tools\":" + *tools + "}";
      try {
        return _unpack(_post("/chat/completions", with, "application/json", 20));
      } catch (const brains::ServiceError& e) {
        // A model that cannot take tools says so: ask it once more without them.
        if (text::lower(e.what()).find("tool") == std::string::npos) throw;
      }
    }
    return _unpack(_post("/chat/completions", bare, "application/json", 20));
  };

  std::optional<brains::QuotaError> last;
  for (const auto& name : models()) {
    if (blocked_for(name) > 0) continue;
    try {
      return one(name);
    } catch (const brains::QuotaError& e) {
      last = e;
      double wait = _retry_after(e.what());
      if (wait != 0) {
        std::lock_guard<std::mutex> lock(g_blocked_mu);
        g_blocked[name] = NOW_FN() + wait;
      }
    }
  }
  if (last) throw *last;
  auto ladder = models();
  double soonest = 0.0;
  for (size_t i = 0; i < ladder.size(); ++i) soonest = i == 0 ? blocked_for(ladder[i]) : std::min(soonest, blocked_for(ladder[i]));
  long minutes = std::max(1L, static_cast<long>(std::floor(soonest / 60)));
  throw brains::QuotaError(fmt::sprintf("all groq models are paused, back in %d minute(s)", minutes));
}

std::string see(const std::string& png_bytes, std::string_view prompt, int max_tokens) {
  if (!vision_available()) throw std::runtime_error("groq has no vision model");
  std::string uri = "data:image/png;base64," + base64(png_bytes);
  json body = {{"model", vision_model()},
               {"max_tokens", max_tokens},
               {"temperature", 0},
               {"messages",
                json::array({{{"role", "user"},
                              {"content", json::array({{{"type", "text"}, {"text", std::string(prompt)}},
                                                       {{"type", "image_url"}, {"image_url", {{"url", uri}}}}})}}})}};
  return _unpack(_post("/chat/completions", body, 30)).text;
}

}  // namespace brain_groq
