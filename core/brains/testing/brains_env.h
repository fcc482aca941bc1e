#pragma once
// Test frame of the back-ends: a data folder of its own, every setting the back-ends read
// unset at the start of each test, settings given through the environment or settings.json.
#include <gtest/gtest.h>

#include "base/testing/data_folder.h"
#include "base/wall_clock.h"
#include "core/brains/brain_azure.h"
#include "core/brains/brain_bedrock.h"
#include "core/agent/speech_face.h"
#include "core/brains/brain_groq.h"
#include "settings/testing/scoped_settings.h"
#include "tests/fakes/script_http.h"

namespace brains::testing {

using DataFolder = base::testing::DataFolderEnvironment;

class BrainsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.fresh({"GROQ_MODEL", "GROQ_MODELS", "GROQ_BASE_URL", "GROQ_VISION_MODEL", "GROQ_STT_MODEL",
                     "GROQ_STT_LANGUAGE", "STT_CONFIDENCE_FLOOR", "STT_SILENCE_CEILING", "AZURE_DEPLOYMENT",
                     "AZURE_API_VERSION", "BEDROCK_REGION", "BEDROCK_MODEL", "BEDROCK_BASE_URL", "SSL_CERT_FILE"});
    brain_groq::_clear_blocked();
    brain_groq::_set_unsure(std::nullopt);
    brain_groq::_set_raw({});
  }
  void TearDown() override {
    brain_groq::SEND_FN = http::send;
    brain_groq::NOW_FN = wall_clock::now;
    brain_azure::SEND_FN = http::send;
    brain_bedrock::SEND_FN = http::send;
    brain_groq::_clear_blocked();
    settings_.restore();
  }
  void reload() { settings_.reload(); }
  // A setting through its upper-case environment variable (an empty value unsets it).
  void set(const std::string& key, const std::string& value) { settings_.set(key, value); }
  void env(const std::string& name, const std::string& value) { settings_.env(name, value); }
  // settings.json with these values (for lists and numbers).
  void settings(const nlohmann::ordered_json& values) { settings_.write(values.dump()); }

  // The transliterator the recogniser calls, as the test sets it.
  seams::Scoped<seams::Speech> speech_face{seams::speech};

 private:
  config::testing::ScopedSettings settings_;
};

}  // namespace brains::testing
