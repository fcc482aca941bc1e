#pragma once
// A call test: a calls folder of its own, the call's settings unset, one clock that the
// watch's pauses move on, a scripted model that records what it was asked, and a hang-up that
// succeeds unless the test says otherwise.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "core/calls/ai_call.h"
#include "settings/testing/scoped_settings.h"

namespace ai_call::testing {

namespace fs = std::filesystem;

struct Asked {
  std::string system;
  std::vector<brains::Turn> turns;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class CallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.fresh({"CALL_LANGUAGE", "ASSISTANT_NAME", "USER_NAME", "TTS_VOICE"});
    settings.env("CALLS_DIR", folder.path().string());
    _reset_for_tests();
    NOW_FN = [this] { return clock; };
    SLEEP_FN = [this](double s) { clock += s; };
    HANGUP_FN = [this] {
      ++hangups;
      return hang_up_ok;
    };
    LLM_FN = [this](const std::string& system, const std::vector<brains::Turn>& turns) {
      asked.push_back({system, turns});
      if (replies.empty()) return std::string();
      std::string r = replies.front();
      replies.pop_front();
      return r;
    };
  }
  void TearDown() override {
    SCREEN_FN = nullptr;
    TAP_FN = nullptr;
    HANGUP_FN = nullptr;
    LLM_FN = nullptr;
    NOW_FN = nullptr;
    SLEEP_FN = nullptr;
    THREAD_FN = nullptr;
    _reset_for_tests();
  }

  // A call that the callee has just answered.
  std::string live(const std::string& who = "Meera", const std::string& goal = "pooch kal aa rahe ho kya") {
    std::string id = start(who, goal, "S1");
    _edit([this](Record& r) {
      r.status = "live";
      r.answered_at = clock;
    });
    return id;
  }
  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder.path(), ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  config::testing::ScopedSettings settings;
  base::testing::TempDir folder;
  double clock = 1'800'000'000.0;
  std::deque<std::string> replies;
  std::vector<Asked> asked;
  int hangups = 0;
  bool hang_up_ok = true;
};

}  // namespace ai_call::testing
