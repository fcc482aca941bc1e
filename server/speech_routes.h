#pragma once
// The conversation, speech, voice and setup routes of the local UI server, and the text helpers
// they share with other route groups (the AI-call end route shortens its message the same way).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "server/server.h"

namespace server {

// The largest audio body a route takes (the recordings of speech and of a call).
inline constexpr std::size_t AUDIO_BODY_LIMIT = 20u << 20;

// ---- route groups
void add_conversation_routes(App& app, Context& ctx);  // routes_command.cpp: /api/command, /api/page-state,
                                                       // /api/stop, /api/clear-chat, /api/voice
void add_live_socket_route(App& app, Context& ctx);    // routes_command.cpp: /ws/live
void add_transcribe_route(App& app, Context& ctx);     // routes_transcribe.cpp: /api/transcribe
void add_audio_routes(App& app, Context& ctx);         // routes_audio.cpp: /api/boot-audio, /api/say, /api/laugh
void add_persona_routes(App& app, Context& ctx);       // routes_voice.cpp: /api/persona
void add_voice_routes(App& app, Context& ctx);         // routes_voice.cpp: /api/tts-voice, /api/tts-voice/eleven
void add_setup_routes(App& app, Context& ctx);         // routes_setup.cpp: /api/setup/...

// ---- spoken replies
// Markup and emoji removed, runs of spaces and tabs made single, the ends trimmed.
std::string _plain(std::string_view text);
// What to say aloud of a reply: a numbered list cut to its lead-in, else whole sentences up to
// 220 characters (700 in chat mode).
std::string _short_speak(std::string_view reply, std::string_view mode);
// Adds "call" (the AI call's state) to a reply object once after a call was started.
json& _with_call(json& out);

// ---- transcription
// The reason Groq doubted its latest transcript, in words. Never throws.
std::string _why_unsure();
// Early clips are served: only with Groq, unless the `fast_listen` setting switches them off.
bool _early_listen_ok();

// ---- setup
// "..." and the last four characters of a key of 8 or more characters, else "".
std::string _key_tail(std::optional<std::string_view> key);

using KeyVerdict = std::pair<bool, std::string>;
// Replaces the live key tests when set: (provider, key) -> (works, message).
inline std::function<KeyVerdict(const std::string& provider, const std::string& key)> SETUP_TEST_FN;
// The live tests (blocking; never throw).
KeyVerdict _test_gemini(const std::string& key);
KeyVerdict _test_groq(const std::string& key);
// Their message tables: a failure's description for Gemini; an HTTP status for Groq; a failure
// on the way to Groq (certificate or not).
KeyVerdict _gemini_verdict(std::string_view description);
KeyVerdict _groq_status_verdict(long status);
KeyVerdict _groq_failure_verdict(bool certificate);

// The restart without the shell's hook: starts a new copy and ends this process.
void _respawn();

}  // namespace server
