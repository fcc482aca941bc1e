#pragma once
// Test frame of the back-ends: a data folder of its own, every setting the back-ends read
// unset at the start of each test, settings given through the environment or settings.json.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>

#include "settings/config.h"
#include "settings/paths.h"
#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "core/brains/brain_azure.h"
#include "core/brains/brain_bedrock.h"
#include "core/brains/brain_groq.h"
#include "tests/fakes/script_http.h"

namespace brains::testing {

using DataFolder = base::testing::DataFolderEnvironment;

class BrainsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"GROQ_API_KEY", "GROQ_KEY", "GROQ_MODEL", "GROQ_MODELS", "GROQ_BASE_URL",
                             "GROQ_VISION_MODEL", "GROQ_STT_MODEL", "GROQ_STT_LANGUAGE", "STT_CONFIDENCE_FLOOR",
                             "STT_SILENCE_CEILING", "AZURE_ENDPOINT", "AZURE_KEY", "AZURE_DEPLOYMENT",
                             "AZURE_API_VERSION", "AZURE_OPENAI_ENDPOINT", "AZURE_OPENAI_API_KEY", "BEDROCK_TOKEN",
                             "BEDROCK_REGION", "BEDROCK_MODEL", "BEDROCK_ACCESS_KEY", "BEDROCK_SECRET_KEY",
                             "BEDROCK_BASE_URL", "AWS_BEARER_TOKEN_BEDROCK", "AWS_ACCESS_KEY_ID",
                             "AWS_SECRET_ACCESS_KEY", "SSL_CERT_FILE"})
      env_.push_back(std::make_unique<base::testing::ScopedEnv>(name, std::nullopt));
    std::error_code ec;
    std::filesystem::remove(paths::data("settings.json"), ec);
    reload();
    brain_groq::_clear_blocked();
    brain_groq::_set_unsure(std::nullopt);
    brain_groq::_set_raw({});
  }
  void TearDown() override {
    brain_groq::SEND_FN = http::send;
    brain_groq::NOW_FN = brain_groq::_wall_now;
    brain_groq::TO_ROMAN_FN = brain_groq::_plain_roman;
    brain_azure::SEND_FN = http::send;
    brain_bedrock::SEND_FN = http::send;
    brain_groq::_clear_blocked();
    while (!env_.empty()) env_.pop_back();  // newest first, so each restores what it found
    reload();
  }
  void reload() { config::_reset_for_tests(program_.path().string()); }
  // A setting through its upper-case environment variable (an empty value unsets it).
  void set(const std::string& key, const std::string& value) {
    std::string up = key;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    env_.push_back(std::make_unique<base::testing::ScopedEnv>(up, value));
    reload();
  }
  void env(const std::string& name, const std::string& value) {
    env_.push_back(std::make_unique<base::testing::ScopedEnv>(name, value));
    reload();
  }
  // settings.json with these values (for lists and numbers).
  void settings(const nlohmann::ordered_json& values) {
    std::filesystem::create_directories(paths::DATA_DIR());
    std::ofstream(paths::data("settings.json")) << values.dump();
    reload();
  }

 private:
  base::testing::TempDir program_;
  std::deque<std::unique_ptr<base::testing::ScopedEnv>> env_;
};

}  // namespace brains::testing
