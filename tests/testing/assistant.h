#pragma once
// The assistant behind its real routes, its clouds faked on loopback: Gemini and Groq answer
// from scripts, no other back-end has a key, and the model loop neither pauses nor probes the
// network. A fixture derives from it (beside its own base) and calls start() in SetUp and
// stop() in TearDown; stop() ends the server and puts back every variable, loop hook and tool
// it set.
//
//     class MyEndToEnd : public ::testing::Test, protected e2e::testing::Assistant {
//       void SetUp() override { start({.gemini_key = "AIza-e2e-my-key-0000"}); srv(); }
//       void TearDown() override { stop(); }
//     };
//     gem.push(fakes::gemini_call("open_website", {{"site", "youtube"}}));
//     EXPECT_EQ(reply("youtube kholo"), "Opening youtube, sir.");
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/agent/tables/tools.h"
#include "settings/testing/scoped_settings.h"
#include "tests/fakes/fake_gemini.h"
#include "tests/fakes/script_http.h"
#include "tests/testing/test_server.h"

namespace e2e::testing {

// For a test program whose other tests could fix the data folder before the first server does:
//     ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);
struct DataFolder : ::testing::Environment {
  void SetUp() override { data_dir(); }
};

class Assistant {
 public:
  struct Options {
    std::optional<std::string> gemini_key{};  // none: Gemini has no key until the test sets one
    bool test_mode = true;                  // false: VANTORIX_TEST unset, so the trace log is written
  };

  Assistant() = default;
  ~Assistant() { stop(); }
  Assistant(const Assistant&) = delete;
  Assistant& operator=(const Assistant&) = delete;

  // Fixes the data folder, removes an older trace.log and settings.json, and points the
  // clients at the fakes.
  void start(const Options& options);
  void start();
  void stop();

  // A variable for the rest of the test.
  void env(const std::string& name, const std::string& value) { settings_.env(name, value); }
  // The server, made at its first use with the settings as they are then.
  TestServer& srv();
  // A tool's function for this test.
  void bind(const std::string& name, agent::ToolFn fn);
  // Tools a registration entry bound, unbound at stop().
  void unbind_at_stop(const std::vector<std::string>& names);

  // POST /api/command with {"text": text}, or with the whole body.
  json command(const std::string& text);
  json post_command(const json& body);
  std::string reply(const std::string& text);
  // POST /api/transcribe<query> with the WAV bytes.
  json transcribe(const std::string& wav, const std::string& query = "");
  // trace.log's lines so far, without their time stamps.
  std::vector<std::string> trace() const;

  fakes::FakeGemini gem;
  fakes::ScriptedHttp groq;

 private:
  config::testing::ScopedSettings settings_;
  std::vector<std::string> bound_;
  std::unique_ptr<TestServer> server_;
  bool started_ = false;
};

}  // namespace e2e::testing
