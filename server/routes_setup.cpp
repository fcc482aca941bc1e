// The first-run setup wizard: its state, a live test of a pasted key, the save of its answers,
// and the restart that makes new keys take effect.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "base/wall_clock.h"
#include "settings/config.h"
#include "settings/paths.h"
#include "base/http.h"
#include "base/json_io.h"
#include "base/print.h"
#include "base/process.h"
#include "base/text.h"
#include "core/agent/reply_lang.h"
#include "core/brains/brain_groq.h"
#include "platform/exit.h"
#include "server/speech_routes.h"

namespace server {
namespace {

namespace fs = std::filesystem;

// A JSON object body, whatever the content type; anything else counts as {}.
json body_object(const Request& req) {
  auto parsed = req.json_body();
  if (!parsed || !parsed->is_object()) return json::object();
  return std::move(*parsed);
}

// A field as text: missing and null give "".
std::string field_text(const json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return config::text_form(*it);
}

// A non-empty value of a setting, as text; no value otherwise.
std::optional<std::string> setting_key(std::string_view name) {
  json v = config::get(name);
  if (config::is_empty(v)) return std::nullopt;
  return v.is_string() ? v.get<std::string>() : config::text_form(v);
}

std::optional<std::string> gemini_key() {
  if (auto k = setting_key("gemini_api_key")) return k;
  const auto& keys = config::attrs().GEMINI_KEYS;
  if (!keys.empty()) return keys.front();
  return std::nullopt;
}

std::optional<std::string> groq_key() {
  if (auto k = setting_key("groq_key")) return k;
  const std::string& k = config::attrs().GROQ_KEY;
  if (!k.empty()) return k;
  return std::nullopt;
}

json key_state(const std::optional<std::string>& key) {
  return json{{"set", key.has_value()}, {"tail", _key_tail(key ? std::optional<std::string_view>(*key) : std::nullopt)}};
}

bool flag_set(const json& obj, const char* name) {
  auto it = obj.find(name);
  return it != obj.end() && !config::is_empty(*it);
}

std::string local_now_iso() {
  return wall_clock::local("%Y-%m-%dT%H:%M:%S");
}

std::string unquote_key(std::string_view raw) {
  std::string k = text::strip(raw);
  k = text::strip(k, "\"");
  return text::strip(k, "'");
}

// A pasted key goes into a request header: a line break or other control character inside it
// would start a header of its own, so such a key is refused before anything is sent.
bool fits_a_header(std::string_view key) {
  for (unsigned char c : key)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

std::string gemini_base() {
  return text::rstrip(text::strip(config::get_str("gemini_base_url", "https://generativelanguage.googleapis.com")), "/");
}

}  // namespace

std::string _key_tail(std::optional<std::string_view> key) {
  if (!key || text::len(*key) < 8) return "";
  return "..." + text::slice_from(*key, -4);
}

KeyVerdict _gemini_verdict(std::string_view d) {
  auto has = [&](std::string_view s) { return d.find(s) != std::string_view::npos; };
  if (has("429") || has("RESOURCE_EXHAUSTED")) return {true, "Gemini key works (its free quota is busy right now)."};
  if (has("getaddrinfo") || text::contains(text::lower(d), "timed out") || has("ConnectError") || has("Connection"))
    return {false, "Could not reach Google. Check the internet and try again."};
  return {false, "Google rejected this key. Copy it again from AI Studio."};
}

KeyVerdict _groq_status_verdict(long status) {
  if (status == 200) return {true, "Groq key works."};
  if (status == 401 || status == 403) return {false, "Groq rejected this key. Copy it again from the Groq console."};
  if (status == 429) return {true, "Groq key works (rate limit busy right now)."};
  return {false, "Groq answered " + std::to_string(status) + " -- try again."};
}

KeyVerdict _groq_failure_verdict(bool certificate) {
  if (certificate)
    return {false, "Could not verify Groq's security certificate. Check this PC's date and time, then try again."};
  return {false, "Could not reach Groq. Check the internet and try again."};
}

KeyVerdict _test_gemini(const std::string& key) {
  if (!fits_a_header(key)) return _gemini_verdict("ValueError: invalid header value");
  try {
    http::Request req;
    req.url = gemini_base() + "/v1beta/models?pageSize=1";
    req.headers = {{"x-goog-api-key", key}};
    req.timeout = std::chrono::milliseconds(15000);
    req.total_timeout = std::chrono::milliseconds(15000);
    http::Response r = http::send(req);
    if (r.ok()) return {true, "Gemini key works."};
    std::string description;
    if (!r.answered()) {
      // Every failure on the way is a connection failure to the classifier.
      description = (r.failure == http::Failure::timeout ? "ReadTimeout: timed out " : "ConnectError: ") + r.error;
    } else {
      std::string status_name;
      if (auto body = json_io::parse(r.body, json_io::OUTSIDE_DEPTH); body && body->is_object() && body->contains("error") &&
                                              (*body)["error"].is_object()) {
        const json& err = (*body)["error"];
        if (err.contains("status") && err["status"].is_string()) status_name = err["status"].get<std::string>();
      }
      description = std::string(r.status >= 500 ? "ServerError: " : "ClientError: ") + std::to_string(r.status) +
                    " " + status_name + ". " + text::cut(http::decode_lossy(r.body), 300);
    }
    return _gemini_verdict(description);
  } catch (const std::exception& e) {
    return _gemini_verdict(print::describe(e));
  }
}

KeyVerdict _test_groq(const std::string& key) {
  if (!fits_a_header(key)) return _groq_status_verdict(401);
  try {
    http::Request req;
    req.url = brain_groq::BASE() + "/models";
    req.headers = {{"Authorization", "Bearer " + key},
                   {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Vantorix"}};
    req.timeout = std::chrono::milliseconds(12000);
    req.total_timeout = std::chrono::milliseconds(12000);
    http::Response r = http::send(req);
    if (!r.answered()) return _groq_failure_verdict(r.cert_failure());
    if (r.status == 200) return _groq_status_verdict(200);
    if (r.status >= 200 && r.status < 300) return {false, "Groq answered " + std::to_string(r.status) + " -- try again."};
    return _groq_status_verdict(r.status);
  } catch (const std::exception&) {
    return _groq_failure_verdict(false);
  }
}

void _respawn() {
  try {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    process::DetachOptions o;
    o.cwd = paths::APP_DIR().string();
    o.env["VANTORIX_WAIT_PORT"] = "1";
    o.stdout_path = paths::data("server.detached.out.log").string();
    o.stderr_path = paths::data("server.detached.err.log").string();
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string why;
    if (!process::start_detached({exe}, o, &why)) throw std::runtime_error("could not start a new copy: " + why);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    platform::end_process(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[restart] %s\n", e.what());
  }
}

void add_setup_routes(App& app, Context&) {
  // On the pool: settings and key files on disk, key tests over the network, the restart.
  app.add("GET", "/api/setup/state", [](const Request&) {
    json s = config::_load_settings();
    auto gem = gemini_key();
    auto groq = groq_key();
    std::string lang = "english";
    try {
      lang = agent::_reply_lang();
    } catch (const std::exception&) {
      // no reply language stored or readable: English
    }
    bool setup_done = flag_set(s, "setup_done");
    bool keys_lost = setup_done && !gem;
    std::string name = field_text(s, "user_name");
    if (name.empty()) name = config::display_name();
    return Response::json({{"done", setup_done && !keys_lost},
                           {"keys_lost", keys_lost},
                           {"release", paths::RELEASE()},
                           {"terms", s.contains("terms_version") && s["terms_version"] == TERMS_VERSION},
                           {"terms_version", TERMS_VERSION},
                           {"name", name},
                           {"lang", lang},
                           {"gemini", key_state(gem)},
                           {"groq", key_state(groq)}});
  }, {.name = "setup_state"});

  app.add("POST", "/api/setup/test-key", [](const Request& req) {
    json body = body_object(req);
    std::string provider = text::lower(field_text(body, "provider"));
    std::string key = unquote_key(field_text(body, "key"));
    auto reply = [](const KeyVerdict& v) { return Response::json({{"ok", v.first}, {"msg", v.second}}); };
    if (key.empty()) return reply({false, "Paste a key first."});
    if (provider == "gemini" && text::startswith(key, "gsk_"))
      return reply({false, "This is a Groq key -- paste it in the Groq box."});
    if (provider == "groq" && text::startswith(key, {"AIza", "AQ."}))
      return reply({false, "This is a Gemini key -- paste it in the Gemini box."});
    if (SETUP_TEST_FN) return reply(SETUP_TEST_FN(provider, key));
    if (provider == "gemini") return reply(_test_gemini(key));
    if (provider == "groq") return reply(_test_groq(key));
    return reply({false, "Unknown key type."});
  }, {.json = true, .name = "setup_test_key"});

  app.add("POST", "/api/setup/save", [](const Request& req) {
    // A body that is not a JSON object saves nothing and says so, as every JSON route does.
    if (!text::strip(req.body).empty()) {
      auto parsed = req.json_body();
      if (!parsed || !parsed->is_object()) return Response::json({{"detail", "the body is not a JSON object"}}, 400);
    }
    json body = body_object(req);
    json settings = config::_load_settings();
    bool restart = false;

    std::string name = text::cut(text::strip(field_text(body, "name")), 40);
    std::string current = field_text(settings, "user_name");
    if (current.empty()) current = config::display_name();
    if (!name.empty() && name != current) {
      config::save_settings(json{{"user_name", name}});
      restart = true;
    }

    std::string lang = text::lower(field_text(body, "lang"));
    if (lang == "english" || lang == "hindi" || lang == "hinglish") {
      try {
        agent::_set_reply_lang(lang);
      } catch (const std::exception& e) {
        print::tagged("setup lang", print::describe(e), 120);
      }
    }

    json keys = json::object();
    for (auto [field, stored] : {std::pair{"gemini_key", "gemini_api_key"}, std::pair{"groq_key", "groq_key"}}) {
      std::string k = text::strip(field_text(body, field));
      if (!k.empty()) keys[stored] = k;
    }
    if (!keys.empty()) {
      // Keys the protected store refused are never reported as saved, and nothing restarts.
      if (!config::save_secrets(keys))
        return Response::json({{"ok", false},
                               {"restart", false},
                               {"msg", "Your keys were not saved: this PC's protected storage refused them. "
                                       "Please try again."}});
      restart = true;
    }

    if (flag_set(body, "accept_terms"))
      config::save_settings(json{{"terms_version", TERMS_VERSION}, {"terms_at", local_now_iso()}});
    if (flag_set(body, "done")) config::save_settings(json{{"setup_done", true}});
    return Response::json({{"ok", true}, {"restart", restart}});
  }, {.json = true, .name = "setup_save"});

  app.add("POST", "/api/setup/restart", [](const Request&) {
    std::function<void()> fn = RESTART_FN ? RESTART_FN : std::function<void()>(_respawn);
    std::thread([fn] {
      try {
        fn();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "[restart] %s\n", e.what());
      }
    }).detach();
    return Response::json({{"ok", true}});
  }, {.name = "setup_restart"});
}

}  // namespace server
