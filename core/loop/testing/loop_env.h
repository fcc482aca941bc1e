#pragma once
// Test frame of the agent loop: a data folder of its own, a fake Gemini behind the settings,
// no key or back-end from the environment, the trace on, no real pauses or network probes, and
// every hook of the loop put back after the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/testing/data_folder.h"
#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/repair_face.h"
#include "core/agent/router_face.h"
#include "core/agent/tables/tools.h"
#include "core/agent/text_types.h"
#include "core/agent/testing/fakes.h"
#include "core/brains/brain_groq.h"
#include "base/testing/trace_log.h"
#include "core/pc/pc.h"
#include "settings/paths.h"
#include "settings/testing/scoped_settings.h"
#include "tests/fakes/fake_gemini.h"

namespace agent::testing {

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.fresh({"VANTORIX_TEST", "GEMINI_MODEL", "STT_MODEL", "STT_FALLBACK_MODEL", "GROQ_BASE_URL",
                     "AUDIO_BRAIN", "SECOND_EAR", "SECOND_EAR_WAIT", "STT_WORDS", "SITES", "CONTACTS"});
    set("gemini_base_url", gem.base());
    ::trace::testing::fresh(paths::data("trace.log"));
    NET_PROBE_FN = [] { return true; };
    SLEEP_FN = [this](double s) { sleeps.push_back(s); };
    _set_net_verdict({true, 0.0});
    _set_audio_pause_until(0.0);
    brain_groq::_set_unsure(std::nullopt);
    // No window in front unless a test puts one there.
    pc::FRONT_WINDOW_TITLE_FN = [] { return std::string(); };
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
    pc::FRONT_WINDOW_TITLE_FN = nullptr;
    for (const auto& name : bound) TOOLS.unbind(name);
    _current.reset();
    settings_.restore();
  }
  void reload() { settings_.reload(); }
  // A setting through its upper-case environment variable.
  void set(const std::string& key, const std::string& value) { settings_.set(key, value); }
  // The user settings file (removed again at the start of the next test).
  void settings(const std::string& json_text) { settings_.write(json_text); }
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
  std::vector<std::string> trace() const { return ::trace::testing::lines(); }
  // The line, at whatever depth the Agent's traced calls put it.
  bool traced(const std::string& line) const { return ::trace::testing::has_nested(line); }

  fakes::FakeGemini gem;
  std::vector<double> sleeps;
  std::vector<std::string> bound;
  NeighbourGuard neighbours;
  // The router and heard-speech repair as the test sets them; the stand-ins come back after.
  seams::Scoped<seams::Router> router_face{seams::router};
  seams::Scoped<seams::Repair> repair_face{seams::repair};
  seams::Scoped<seams::PhoneMode> phone_mode_face{seams::phone_mode};

 private:
  config::testing::ScopedSettings settings_;
};

}  // namespace agent::testing
