#pragma once
// Scripted replies of the cloud services as they answer the key tests and the paid voice, for
// use with fakes::ScriptedHttp.
#include <string>

#include "tests/fakes/script_http.h"

namespace fakes {

// GET /openai/v1/models of Groq.
inline Reply groq_models() {
  return Reply::of(json{{"object", "list"}, {"data", json::array({{{"id", "openai/gpt-oss-120b"}, {"object", "model"}}})}});
}
// A chat-completions answer of Groq with that text.
inline Reply groq_text(const std::string& text) {
  return Reply::of(json{{"choices", json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})}});
}
// A Groq error body with its status.
inline Reply groq_error(int status, const std::string& message) {
  return Reply::of(json{{"error", {{"message", message}, {"type", "invalid_request_error"}}}}, status);
}

// GET /v1beta/models?pageSize=1 of Gemini.
inline Reply gemini_models() {
  return Reply::of(json{{"models", json::array({{{"name", "models/gemini-2.5-flash"}}})}, {"nextPageToken", "x"}});
}
// A Gemini error body: {"error": {code, message, status}}.
inline Reply gemini_error(int status, const std::string& status_name, const std::string& message) {
  return Reply::of(json{{"error", {{"code", status}, {"message", message}, {"status", status_name}}}}, status);
}

// Audio of the paid voice service: `size` bytes that start like an MP3 frame.
inline Reply eleven_audio(std::size_t size = 600) {
  std::string mp3 = std::string("\xFF\xFB\x90\x44", 4) + std::string(size > 4 ? size - 4 : 0, 'E');
  return Reply{200, mp3, "audio/mpeg", {}, {}};
}
inline Reply eleven_error(int status) {
  return Reply::of(json{{"detail", {{"status", "error"}, {"message", "refused"}}}}, status);
}

}  // namespace fakes
