#pragma once
// The settings: one lookup every component reads, the attributes computed once at start,
// and the two saves of the setup route.
//
// Lookup order: the environment variable named as the key in upper case (when set and not
// empty), then the protected secrets file, then settings.json (null or "" count as unset in
// both), then config.json beside the program (taken as it stands), then the caller's default.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace config {

// Loads the three files and computes the attributes, once per process (thread-safe).
void load();

// The value found for `key`, else `def`. JSON null stands for "no value".
json get(std::string_view key, const json& def = nullptr);

// Convenience over get: the value as text when it is a non-empty text; numbers and yes/no in
// their text form; `def` when the value is empty (null, false, 0, "", [] or {}).
std::string get_str(std::string_view key, std::string_view def = "");

// The yes/no rule of switches that default to on: false only for the words
// "false", "0", "no", "off" (text form, lower-cased, not trimmed).
bool flag_on(std::string_view key, bool def = true);

// The text form of a value as the yes/no rules read it (true -> "true", 7 -> "7", 1.0 -> "1.0").
std::string text_form(const json& value);
// True for null, false, 0, "", [] and {}.
bool is_empty(const json& value);
// True when text_form(value) lower-cased is one of "false", "0", "no", "off".
bool is_false_word(const json& value);
// True when text_form(value) lower-cased is one of "1", "true", "yes", "on".
bool is_true_word(const json& value);

// Writes settings.json (merged into the file as it is on disk) and refreshes the lookup copy.
// Returns the merged map. Throws on a file-system failure.
json save_settings(const json& updates);

// Merges into the secrets file and saves it protected; refreshes the lookup copy whatever the
// answer. Returns false when the data could not be protected (nothing was written).
bool save_secrets(const json& updates);

// settings.json as it is on disk now; an empty object when missing or broken.
json _load_settings();

// The user's name for greetings, or "" for Sir, Madam, User or nothing.
std::string display_name();

// Values computed once at load; a saved change reaches them at the next start.
struct Attributes {
  std::optional<std::string> GEMINI_API_KEY;
  std::optional<std::string> GEMINI_API_KEY_BACKUP;
  std::vector<std::string> GEMINI_KEYS;
  std::string GEMINI_MODEL;
  std::string GEMINI_STT_MODEL;
  std::string GEMINI_STT_FALLBACK;
  std::string GROQ_KEY;
  std::string ASSISTANT_NAME;
  json USER_NAME;  // as looked up (normally a text)
  bool IS_CREATOR = false;
  bool PHONE_AUTO_SEND = true;
  bool CONFIRM_NUMBER_CALL = true;
  bool VISION_AUTO_FALLBACK = true;
  long VISION_MAX_STEPS = 10;
  long VISION_FALLBACK_STEPS = 5;
  double VISION_MAX_SECONDS = 60.0;
};
const Attributes& attrs();

// The developer key folder's scan: kind ("groq", "gemini") -> keys in the order found.
const std::vector<std::pair<std::string, std::vector<std::string>>>& _found_keys();

// Tests only: forget everything loaded so the next call loads again from the current
// environment and files; `program_dir` stands in for the program folder when given.
void _reset_for_tests(const std::string& program_dir = "");

}  // namespace config
