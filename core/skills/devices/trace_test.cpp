// The device tools that close a PC program or open an address: PC control's closing and browser
// opening write their lines once on each road, one level deeper under a traced tool.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/devices_face.h"
#include "core/agent/wiring.h"
#include "core/skills/devices/devices.h"
#include "core/skills/devices/testing/bench.h"
#include "core/skills/devices/wire.h"
#include "core/skills/phone_apps/phone_apps.h"

namespace device_tools {
namespace {

using testing::Bench;
using testing::Lines;

// Wires the tools into a table of its own, so a road can enter by tool name or by calling the
// function directly. Both ways must leave the same kind of trace lines.
class Traces : public Bench {
 protected:
  void SetUp() override {
    Bench::SetUp();
    device_tools::wire(r);
    phone_apps_face->close_name = phone_apps::_close_name;
    whatsapp_pc_face->inspect = [](const std::string&) { return seams::ScreenRead{true, "No new messages."}; };
  }
  void TearDown() override {
    // The last two roads set this global hook. Left in place, the throwing one would reach
    // whatever test runs next.
    pc::OPEN_IN_BROWSER_FN = nullptr;
    Bench::TearDown();
  }
  // Keeps the trace lines of these three names, so other traced calls on a road do not disturb the
  // comparison.
  static Lines calls() { return trace::testing::calls_of({"pc.close_app", "pc.open_in_browser", "agent.check_messages"}); }

  base::testing::TempDir dir;
  base::testing::ScopedEnv traced{"VANTORIX_TEST", std::nullopt};
  seams::Scoped<seams::DeviceTools> face{seams::device_tools};
  // Must be declared before r, which is built from it: members are constructed in declaration
  // order and destroyed in reverse.
  agent::ToolTable tools;
  wiring::Registry r{tools};
};

// The order of the roads matters. The two that replace the browser hook come last, because the
// hook stays set until TearDown and the earlier roads expect the opening to succeed.
TEST_F(Traces, EveryClosingAndEveryAddressOpenedIsTracedOnce) {
  win("Untitled - Notepad");
  const std::string results = yt.base() + "/results?search_query=lofi";
  struct Road {
    const char* name;
    std::function<std::string()> run;
    Lines lines;
  } roads[] = {
      {"the close tool", [this] { return tools.call("close_app", {{"name", "notepad"}}); },
       {"-> pc.close_app ('notepad',)", "<- pc.close_app  N.Ns  Closed notepad."}},
      {"the close tool without a name closes what the command names",
       [this] {
         // The road before has closed its Notepad, so this one needs a window of its own.
         win("Untitled - Notepad");
         agent::_current.set("text", "notepad band karo");
         return tools.call("close_app", {{"name", ""}});
       },
       {"-> pc.close_app ('notepad',)", "<- pc.close_app  N.Ns  Closed notepad."}},
      {"closing YouTube", [] { return close_youtube(); },
       {"-> pc.close_app ('youtube',)",
        "<- pc.close_app  N.Ns  Could not close 'youtube'."}},
      {"a YouTube search", [this] { return tools.call("youtube_search", {{"query", "lofi"}}); },
       {"-> pc.open_in_browser ('" + results + "', 'youtube')", "<- pc.open_in_browser  N.Ns  True"}},
      {"a song played at once",
       [this] {
         // An id without a title is enough here: youtube_play takes the first eleven-character
         // videoId on the page and reads no titles.
         yt.push(fakes::Reply::text(200, R"(x "videoId":"AAAAAAAAAAA")"));
         return youtube_play("lofi");
       },
       {"-> pc.open_in_browser ('" + yt.base() + "/watch?v=AAAAAAAAAAA', 'youtube')",
        "<- pc.open_in_browser  N.Ns  True"}},
      {"a song of the list",
       [this] {
         // Two songs are offered, so the pick "2" is entry 1 of the list and opens id000000002.
         yt.push(fakes::Reply::text(200, testing::results_page(testing::songs(2))));
         youtube_options("song");
         return youtube_pick("2");
       },
       {"-> pc.open_in_browser ('" + yt.base() + "/watch?v=id000000002', 'youtube')",
        "<- pc.open_in_browser  N.Ns  True"}},
      {"the messages of a site, under the traced reading tool",
       [this] { return tools.call("check_messages", {{"app", "gmail"}}); },
       {"-> agent.check_messages ('gmail',)", "  -> pc.open_in_browser ('https://mail.google.com/mail/u/0/#inbox', 'gmail')",
        "  <- pc.open_in_browser  N.Ns  True", "<- agent.check_messages  N.Ns  No new messages."}},
      {"a browser that did not open",
       [] {
         pc::OPEN_IN_BROWSER_FN = [](const std::string&, std::string_view) { return false; };
         return youtube_search("lofi");
       },
       {"-> pc.open_in_browser ('" + results + "', 'youtube')", "<- pc.open_in_browser  N.Ns  False"}},
      {"a browser that failed",
       [] {
         pc::OPEN_IN_BROWSER_FN = [](const std::string&, std::string_view) -> bool {
           throw std::runtime_error("browser gone");
         };
         // youtube_search lets the exception through, so it has to be caught here for the road to
         // reach its comparison.
         EXPECT_THROW(youtube_search("lofi"), std::runtime_error);
         return std::string();
       },
       {"-> pc.open_in_browser ('" + results + "', 'youtube')",
        "!! pc.open_in_browser FAILED after N.Ns: runtime_error('browser gone')"}},
  };
  for (const Road& road : roads) {
    trace::testing::fresh(dir / "trace.log");
    road.run();
    // The whole list is compared, so a line written twice fails as surely as a missing one.
    EXPECT_EQ(calls(), road.lines) << road.name;
  }
}

}  // namespace
}  // namespace device_tools
