#pragma once
// Test frame of the agent loop: a data folder of its own, a fake Gemini behind the settings,
// no key or back-end from the environment, the trace on, no real pauses or network probes, and
// every hook of the loop put back after the test.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "core/agent/agent.h"
#include "core/agent/frame.h"
#include "core/agent/loop_neighbours.h"
#include "core/agent/tables/tools.h"
#include "core/agent/testing/fakes.h"
#include "core/brains/brain_groq.h"
#include "settings/config.h"
#include "settings/paths.h"
#include "tests/fakes/fake_gemini.h"

namespace agent::testing {

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"VANTORIX_TEST", "GEMINI_API_KEY", "GEMINI_API_KEY_BACKUP", "GEMINI_API_KEYS", "GEMINI_MODEL", "STT_MODEL",
          "STT_FALLBACK_MODEL", "GROQ_API_KEY", "GROQ_KEY", "GROQ_BASE_URL", "AZURE_ENDPOINT", "AZURE_KEY",
          "AZURE_OPENAI_ENDPOINT", "AZURE_OPENAI_API_KEY", "BEDROCK_TOKEN", "AWS_BEARER_TOKEN_BEDROCK",
          "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "BEDROCK_ACCESS_KEY", "BEDROCK_SECRET_KEY", "AUDIO_BRAIN",
          "SECOND_EAR", "SECOND_EAR_WAIT", "STT_WORDS", "SITES", "CONTACTS"})
      env_.push_back(std::make_unique<base::testing::ScopedEnv>(name, std::nullopt));
    set("gemini_base_url", gem.base());
    std::error_code ec;
    std::filesystem::remove(paths::data("trace.log"), ec);
    std::filesystem::remove(paths::data("settings.json"), ec);
    NET_PROBE_FN = [] { return true; };
    SLEEP_FN = [this](double s) { sleeps.push_back(s); };
    _set_net_verdict({true, 0.0});
    _set_audio_pause_until(0.0);
    brain_groq::_set_unsure(std::nullopt);
    _current.reset();
    reload();
  }
  void TearDown() override {
    NET_PROBE_FN = nullptr;
    SLEEP_FN = nullptr;
    CLOCK_FN = nullptr;
    SECOND_EAR_FN = nullptr;
    GROQ_BACKEND_FN = nullptr;
    BACKUPS_FN = nullptr;
    for (Hook<MaybeText(const Text&)>* h : {&_fast_route, &_voices_handle, &_persona_command, &_lang_command,
                                             &_web_question, &_subject_from_reply})
      h->set(nullptr);
    _tool_blocked.set(nullptr);
    _tool_invented.set(nullptr);
    _front_window_title.set(nullptr);
    _repair_heard.set(nullptr);
    for (const auto& name : bound) TOOLS.unbind(name);
    _current.reset();
    while (!env_.empty()) env_.pop_back();
    reload();
  }
  void reload() { config::_reset_for_tests(program_.path().string()); }
  // A setting through its upper-case environment variable.
  void set(const std::string& key, const std::string& value) {
    std::string up = key;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    env_.push_back(std::make_unique<base::testing::ScopedEnv>(up, value));
    reload();
  }
  // The user settings file (removed again at the start of the next test).
  void settings(const std::string& json_text) {
    std::ofstream(paths::data("settings.json"), std::ios::trunc) << json_text;
    reload();
  }
  void keys(const std::string& main, const std::string& backup = "") {
    set("gemini_api_key", main);
    if (!backup.empty()) set("gemini_api_key_backup", backup);
  }
  // Puts a tool's function in place for this test.
  void bind(const std::string& name, ToolFn fn) {
    TOOLS.bind(name, std::move(fn));
    bound.push_back(name);
  }
  // The trace lines so far, without their time stamps.
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    std::ifstream in(paths::data("trace.log"));
    for (std::string line; std::getline(in, line);) out.push_back(line.size() >= 9 ? line.substr(9) : line);
    return out;
  }
  bool traced(const std::string& line) const {
    for (const auto& l : trace())
      if (l == line) return true;
    return false;
  }

  fakes::FakeGemini gem;
  std::vector<double> sleeps;
  std::vector<std::string> bound;
  NeighbourGuard neighbours;

 private:
  base::testing::TempDir program_;
  std::deque<std::unique_ptr<base::testing::ScopedEnv>> env_;
};

}  // namespace agent::testing
