#pragma once
// Settings as one test wants them: a program folder of its own (so no defaults file beside the
// test program counts), variables set or unset for the test only, and settings.json in the data
// folder. Every change is looked up afresh at once; restore() puts the variables back.
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "base/testing/temp_dir.h"
#include "settings/config.h"
#include "settings/paths.h"

namespace config::testing {

// Every variable that gives a cloud back-end a key: a test starts with none of them, whatever
// the machine's environment holds.
inline constexpr const char* BACKEND_KEYS[] = {
    "GEMINI_API_KEY", "GEMINI_API_KEY_BACKUP", "GEMINI_API_KEYS", "GROQ_API_KEY", "GROQ_KEY",
    "AZURE_ENDPOINT", "AZURE_KEY", "AZURE_OPENAI_ENDPOINT", "AZURE_OPENAI_API_KEY", "BEDROCK_TOKEN",
    "BEDROCK_ACCESS_KEY", "BEDROCK_SECRET_KEY", "AWS_BEARER_TOKEN_BEDROCK", "AWS_ACCESS_KEY_ID",
    "AWS_SECRET_ACCESS_KEY"};

class ScopedSettings {
 public:
  ScopedSettings() = default;
  ~ScopedSettings() { restore(); }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

  // No back-end key, none of `names`, no settings.json.
  void fresh(std::initializer_list<const char*> names = {}) {
    for (const char* name : BACKEND_KEYS) push(name, std::nullopt);
    for (const char* name : names) push(name, std::nullopt);
    std::error_code ec;
    std::filesystem::remove(paths::data("settings.json"), ec);
    reload();
  }
  void reload() { config::_reset_for_tests(program_.path().string()); }
  // A variable for this test; nullopt unsets it.
  void env(const std::string& name, std::optional<std::string> value) {
    push(name, std::move(value));
    reload();
  }
  // A setting through its upper-case variable.
  void set(const std::string& key, const std::string& value) {
    std::string up = key;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    env(up, value);
  }
  // settings.json with this text (removed again by the next fresh()).
  void write(const std::string& text) {
    std::filesystem::create_directories(paths::DATA_DIR());
    std::ofstream(paths::data("settings.json"), std::ios::trunc) << text;
    reload();
  }
  // Every variable back as it was, newest first, so each puts back what it found.
  void restore() {
    if (env_.empty()) return;
    while (!env_.empty()) env_.pop_back();
    reload();
  }
  const std::filesystem::path& program() const { return program_.path(); }

 private:
  void push(const std::string& name, std::optional<std::string> value) {
    env_.push_back(std::make_unique<base::testing::ScopedEnv>(name, std::move(value)));
  }

  base::testing::TempDir program_;
  std::deque<std::unique_ptr<base::testing::ScopedEnv>> env_;
};

}  // namespace config::testing
