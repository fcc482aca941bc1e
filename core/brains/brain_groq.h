#pragma once
// Groq: the first chat model (a ladder of models with quota pauses), the vision model, and
// speech-to-text with the tests that decide whether a transcript is trusted. Settings are read
// afresh on every call; the pauses and the two speech records live for the process.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.h"
#include "base/wall_clock.h"
#include "core/brains/contract.h"

namespace brain_groq {

using brains::Answer;
using brains::ToolSpec;
using brains::Turn;

// ---- hooks (tests replace them)
inline brains::SendFn SEND_FN = http::send;
// Wall-clock seconds since 1970, for the pauses.
inline std::function<double()> NOW_FN = wall_clock::now;

// ---- settings, availability, headers
std::string BASE();  // setting `groq_base_url`, default the public API with "/openai/v1"
std::string key();
std::string model();
std::vector<std::string> models();
std::string vision_model();
bool vision_available();
std::string stt_model();
std::string stt_language();
bool available();
http::Headers _headers(const http::Headers& extra = {});

// ---- pauses
double blocked_for(std::string_view name);
double _retry_after(std::string_view detail);
std::string limit_kind(std::string_view detail);
// Tests only: forget every pause.
void _clear_blocked();

// ---- transport
// POSTs JSON (serialised ASCII-only) to BASE + path and returns the parsed reply. 429 raises
// brains::QuotaError, 401/403 and other statuses raise brains::ServiceError, transport failures raise
// http::TransportError, a reply that is not JSON raises the JSON reader's error.
json _post(std::string_view path, const json& body, double timeout = 40);
// The same for a body sent as it is, with its content type.
json _post(std::string_view path, const std::string& bytes, const std::string& ctype, double timeout = 40);

// ---- chat and vision
json _as_tools(const std::vector<ToolSpec>& tool_specs);
Answer _unpack(const json& data);
Answer ask(std::string_view system, const std::vector<Turn>& turns, const std::vector<ToolSpec>& tool_specs = {},
           int max_tokens = 700);
std::string see(const std::string& png_bytes, std::string_view prompt, int max_tokens = 300);

// ---- speech-to-text
struct Raw {
  std::string text;
  std::string lang;
};
struct Unsure {
  double logprob = 0, no_speech = 0, floor = 0, quiet = 0;
  std::string text;
  std::optional<std::string> why;
};
Raw last_raw();
// The latest rejected transcript; no value while the record is empty.
std::optional<Unsure> last_unsure();
void _set_unsure(std::optional<Unsure> u);
void _set_raw(Raw r);

struct FormField {
  std::string name;
  std::string value;
};
// The multipart body and its content type; a fresh random boundary each time.
std::pair<std::string, std::string> _multipart(const std::vector<FormField>& fields, const std::string& filename,
                                               const std::string& filebytes, const std::string& file_ctype = "audio/wav");

// The transcript, "" when nothing usable was heard, or "__UNCLEAR__".
std::string hear(const std::string& wav_bytes, const std::vector<std::string>& vocabulary = {});

extern const std::set<std::string> OK_LANGS;
extern const std::set<std::string> NOISE;
extern const std::set<std::string> MATH_WORDS;
extern const std::set<std::string> EASY_WORDS;
bool _noise_re(std::string_view text);  // the caption and credit pattern, searched anywhere

bool _repeats(std::string_view text);
bool _unsure(const json& data);
bool _confident(const json& data);
bool _echoes_prompt(std::string_view text, std::string_view prompt, const std::vector<std::string>& entries = {},
                    const json& data = nullptr);
std::string _hint(const std::vector<std::string>& vocabulary);
std::vector<std::string> _normal_words(std::string_view text);

}  // namespace brain_groq
