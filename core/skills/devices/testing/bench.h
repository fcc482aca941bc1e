#pragma once
// The phone bench and fake desktop of the app-control tests, plus a scripted YouTube, recorded
// tool waits, the other skills' tools replaced by recorders, and the video list reset.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "core/agent/search_face.h"
#include "core/agent/frame.h"
#include "core/agent/tables/tools.h"
#include "core/bridge/bridge.h"
#include "core/skills/app_control/testing/bench.h"
#include "core/skills/devices/devices.h"
#include "settings/config.h"
#include "tests/fakes/script_http.h"

namespace device_tools::testing {

using Lines = std::vector<std::string>;

// A results page whose initial data holds one renderer per (title, id).
inline std::string results_page(const std::vector<std::pair<std::string, std::string>>& vids) {
  json items = json::array();
  for (const auto& [t, id] : vids)
    items.push_back({{"videoRenderer", {{"videoId", id}, {"title", {{"runs", json::array({{{"text", t}}})}}}}}});
  json data = {{"contents", {{"sectionListRenderer", {{"contents", items}}}}}};
  return "<html><script>var ytInitialData = " + data.dump() + ";</script></html>";
}

// n entries "Song 1".."Song n" with ids "id000000001".. (11 characters each).
inline std::vector<std::pair<std::string, std::string>> songs(int n) {
  std::vector<std::pair<std::string, std::string>> v;
  for (int i = 1; i <= n; ++i) {
    std::string id = std::to_string(i);
    v.emplace_back("Song " + id, "id" + std::string(9 - id.size(), '0') + id);
  }
  return v;
}

class Bench : public app_control::testing::Bench {
 protected:
  void SetUp() override {
    app_control::testing::Bench::SetUp();
    yt_env = std::make_unique<base::testing::ScopedEnv>("YOUTUBE_BASE_URL", yt.base());
    config::_reset_for_tests();
    device_tools::SLEEP_FN = [this](double s) { dev_waits.push_back(s); };
    agent::_last_yt.reset();
    agent::_last_yt.set("playing", -1);
    agent::_current.set("tool_ran", false);  // a reset keeps fields added by writers
    for (const char* t : {"phone_close_app", "phone_scroll", "phone_play_on", "phone_search", "vision_task", "pc_open_app"})
      fake_tool(t);
  }
  void TearDown() override {
    for (const auto& name : faked) agent::TOOLS.unbind(name);
    bridge::set_call_for_test(nullptr);
    device_tools::SLEEP_FN = nullptr;
    device_tools::YT_TAB_FN = nullptr;
    device_tools::EVAL_FN = nullptr;
    agent::_last_yt.reset();
    yt_env.reset();
    app_control::testing::Bench::TearDown();
  }

  // Replaces a tool of another skill by a recorder answering "<name> done".
  void fake_tool(const std::string& name) {
    faked.push_back(name);
    agent::TOOLS.bind(name, [this, name](const json& a) {
      tool_calls.push_back(name + " " + a.dump());
      return name + " done";
    });
  }

  // What the PC was asked to open through the default handler, in order.
  Lines opened() const {
    Lines out;
    for (const auto& c : progs->calls())
      if (c.rfind("open ", 0) == 0) out.push_back(c.substr(5));
    return out;
  }

  fakes::ScriptedHttp yt;
  std::unique_ptr<base::testing::ScopedEnv> yt_env;
  std::vector<double> dev_waits;
  Lines tool_calls;
  std::vector<std::string> faked;
};

}  // namespace device_tools::testing
