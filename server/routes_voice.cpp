// The voice and persona choices of the page's VOICE & CONTROLS panel, and the paid voice key.
#include <exception>
#include <string>
#include <system_error>

#include "settings/config.h"
#include "base/text.h"
#include "base/trace.h"
#include "core/speech/persona.h"
#include "core/speech/voices.h"
#include "server/models.h"
#include "server/speech_routes.h"

namespace server {
namespace {

Response said(bool ok, const std::string& sentence) { return Response::json({{"ok", ok}, {"said", sentence}}); }

}  // namespace

void add_persona_routes(App& app, Context&) {
  // On the pool: the persona is read from and written to its file under memory/.
  app.add("GET", "/api/persona", [](const Request&) {
    json modes = json::array();
    for (const auto& [key, label] : persona::MODES) modes.push_back({{"key", key}, {"label", label}});
    return Response::json({{"mode", persona::mode()}, {"modes", modes}});
  }, {.name = "persona_get"});

  app.add("POST", "/api/persona", [](const Request& req) {
    std::string mode = text::lower(text::strip(req.model["mode"].get<std::string>()));
    if (!persona::set_mode(mode)) return said(false, "Unknown personality.");
    trace::t("### PERSONA: " + mode);
    return Response::json({{"ok", true}, {"mode", mode}, {"said", persona::confirm(mode)}});
  }, {.model = &models::PersonaPick, .name = "persona_set"});
}

void add_voice_routes(App& app, Context&) {
  // On the pool: the voice choice lives in files, and a paid voice is checked over the network.
  app.add("GET", "/api/tts-voice", [](const Request&) {
    voices::Spec cur = voices::current();
    return Response::json({{"current", cur.key}, {"label", cur.label}, {"female", cur.female},
                           {"robot", cur.robot}, {"options", voices::options()}});
  }, {.name = "tts_voice"});

  // Registered before the plain voice choice, as in the route table.
  app.add("POST", "/api/tts-voice/eleven", [](const Request& req) {
    std::string key = text::strip(req.model["key"].get<std::string>());
    std::string vid = text::strip(req.model["voice_id"].get<std::string>());
    if (text::len(key) < 10) return said(false, "That does not look like an ElevenLabs key, sir.");
    try {
      voices::eleven_mp3("Hello.", vid.empty() ? std::string(voices::ELEVEN_DEFAULT_ID) : vid, key);
    } catch (const std::exception& e) {
      return said(false, voices::eleven_why(e));
    }
    // A key that the protected store refused is not reported as kept.
    if (!voices::eleven_save(key, vid))
      return said(false, "The ElevenLabs key works, but I could not save it, sir. Nothing was changed.");
    voices::choose("eleven");
    voices::set_eleven_down({});
    trace::t("### VOICE: eleven (" + (vid.empty() ? std::string("default voice") : vid) + ")");
    return Response::json({{"ok", true}, {"current", "eleven"},
                           {"said", "Done, sir. I am " + config::attrs().ASSISTANT_NAME +
                                        ", now with the ElevenLabs voice. How do I sound?"}});
  }, {.model = &models::ElevenKey, .name = "tts_voice_eleven"});

  app.add("POST", "/api/tts-voice", [](const Request& req) {
    std::string key = text::lower(text::strip(req.model["key"].get<std::string>()));
    bool known = voices::PRESETS.count(key) > 0 || (key == "eleven" && voices::eleven_cfg().has_value());
    if (!known) return said(false, "Unknown voice.");
    try {
      if (!voices::choose(key)) return said(false, "Unknown voice.");
    } catch (const std::system_error&) {
      return said(false, "Could not save the voice.");
    }
    trace::t("### VOICE: " + key);
    std::string sentence = key == "prabhat" ? std::string("Back to my old voice, sir.")
                                            : "Hi, sir. I am " + config::attrs().ASSISTANT_NAME + ", now with the " +
                                                  voices::first_name(key) + " voice. How do I sound?";
    return Response::json({{"ok", true}, {"said", sentence}, {"current", key}});
  }, {.model = &models::VoicePick, .name = "tts_voice_set"});
}

}  // namespace server
