#include <gtest/gtest.h>

#include <functional>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/wiring.h"
#include "core/pc/pc.h"
#include "core/pc/testing/fake_pc.h"
#include "core/pc/wire.h"
#include "settings/paths.h"

namespace pc {
namespace {

using testing::PcTest;
using base::testing::ScopedEnv;
using W = platform::FakeDesktop::Win;
using Keys = std::vector<std::string>;

TEST_F(PcTest, DebuggingArgumentsFollowTheSettings) {
  EXPECT_TRUE(_cdp_args().empty());
  ScopedEnv on("CDP_BROWSER", "true");
  config::_reset_for_tests();
  EXPECT_EQ(_cdp_args(), (std::vector<std::string>{"--remote-debugging-port=9333",
                                                   "--user-data-dir=" + paths::data(".browserdata").string(),
                                                   "--no-first-run", "--no-default-browser-check"}));
  {
    ScopedEnv port("PC_CDP_PORT", "9444");
    config::_reset_for_tests();
    EXPECT_EQ(_cdp_port(), 9444);
  }
  {
    ScopedEnv port("PC_CDP_PORT", "abc");
    config::_reset_for_tests();
    EXPECT_THROW(_cdp_port(), std::invalid_argument);
    EXPECT_THROW(_cdp_args(), std::invalid_argument);
  }
}

TEST_F(PcTest, BrowserMarks) {
  EXPECT_FALSE(_has_browser_mark("", {"chrome"}));
  EXPECT_TRUE(_has_browser_mark("inbox - google chrome", {"chrome"}));
  EXPECT_FALSE(_has_browser_mark("inbox - google chrome", {}));
}

TEST_F(PcTest, BrowserWindowPrefersTheHintAndSkipsProtectedWindows) {
  win("Vantorix - Google Chrome");
  win("chrome.txt - Visual Studio Code");
  WindowId upper = win("Mail - Google Chrome");
  WindowId lower = win("YouTube - Google Chrome");
  WindowId edge = win("News - Microsoft Edge");
  EXPECT_EQ(_browser_window("YOUTUBE")->id, lower);
  EXPECT_EQ(_browser_window()->id, upper);
  EXPECT_EQ(_browser_window("youtube  ")->id, upper);  // the hint is not trimmed
  // Without a Chrome program, Edge windows count as browser windows too.
  desk->edit(upper, [](W& w) { w.title = "Mail"; });
  desk->edit(lower, [](W& w) { w.title = "YouTube"; });
  EXPECT_EQ(_browser_window()->id, edge);
}

TEST_F(PcTest, FocusNonprotectedBrowserBringsTheWindowBehind) {
  WindowId self = assistant_in_front();
  EXPECT_FALSE(_focus_nonprotected_browser());
  WindowId pad = win("Untitled - Notepad");
  EXPECT_EQ(_focus_nonprotected_browser()->id, pad);
  EXPECT_EQ(desk->foreground(), pad);
  (void)self;
}

TEST_F(PcTest, CloseTabPressesKeysOnlyInABrowser) {
  WindowId self = assistant_in_front();
  win("x - Visual Studio Code");
  EXPECT_EQ(close_tab(), "No open tab to close.");
  EXPECT_EQ(close_tab("mail"), "I could not see which tab to close.");
  EXPECT_EQ(close_all_tabs(), "No browser tab is open.");
  EXPECT_EQ(close_all_tabs("mail"), "No browser was visible, so I do not know which tabs to close.");
  // A Notepad window behind: safe, but no browser, so it gets no tab keys.
  WindowId pad = win("youtube notes - Notepad");
  desk->set_foreground(self);
  EXPECT_EQ(close_tab("YouTube"), "I could not see which tab to close.");
  EXPECT_TRUE(desk->keys().empty());
  (void)pad;
}

TEST_F(PcTest, CloseTabInTheNamedBrowser) {
  assistant_in_front();
  win("youtube notes - Notepad");
  WindowId yt = win("YouTube - Chromium");
  EXPECT_EQ(close_tab("YouTube"), "Closed the tab: YouTube.");
  EXPECT_EQ(desk->foreground(), yt);
  EXPECT_EQ(desk->keys(), (Keys{"down ctrl", "down w", "up w", "up ctrl"}));
  EXPECT_EQ(recorded_waits().back(), 0.4);
  desk->clear_events();
  EXPECT_EQ(close_all_tabs(), "Closed all tabs.");
  EXPECT_EQ(desk->keys(), (Keys{"down ctrl", "down shift", "down w", "up w", "up shift", "up ctrl"}));
}

// A tab closed through the tool or straight writes its lines once, also when the desktop cannot
// list its windows (that is said, so it is a return line).
TEST_F(PcTest, EveryTabClosingIsTracedOnce) {
  base::testing::TempDir dir;
  ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  agent::ToolTable tools;
  wiring::Registry r(tools);
  pc::wire(r);
  assistant_in_front();
  win("YouTube - Chromium");
  struct Road {
    const char* name;
    std::function<std::string()> run;
    std::vector<std::string> lines;
  } roads[] = {
      {"the tool", [&] { return tools.call("close_tab", {{"name", "YouTube"}}); },
       {"-> pc.close_tab ('YouTube',)", "<- pc.close_tab  N.Ns  Closed the tab: YouTube."}},
      {"called straight", [] { return close_tab("YouTube"); },
       {"-> pc.close_tab ('YouTube',)", "<- pc.close_tab  N.Ns  Closed the tab: YouTube."}},
      {"a desktop that cannot list its windows",
       [this] {
         desk->fail_listing = true;
         std::string said = close_tab("YouTube");
         desk->fail_listing = false;
         return said;
       },
       {"-> pc.close_tab ('YouTube',)", "<- pc.close_tab  N.Ns  I could not close the tab, sir -- window list failed."}},
  };
  for (const Road& road : roads) {
    trace::testing::fresh(dir / "trace.log");
    road.run();
    EXPECT_EQ(trace::testing::calls_of({"pc.close_tab"}), road.lines) << road.name;
  }
}

TEST_F(PcTest, OpenInChromeEndsTheSwitchesBeforeTheAddress) {
  touch(home->path() / "chrome");
  win("New Tab - Google Chrome");
  EXPECT_TRUE(open_in_chrome("--evil"));
  ASSERT_EQ(progs->started().size(), 1u);
  EXPECT_EQ(progs->started()[0],
            (std::vector<std::string>{(home->path() / "chrome").string(), "--start-maximized", "--", "--evil"}));
  EXPECT_EQ(recorded_waits().front(), 1.3);
}

TEST_F(PcTest, OpenInChromeFallsBackToTheDefaultHandler) {
  // No Chrome program: the address goes to the default handler, then the browser is maximised.
  WindowId edge = win("Start - Microsoft Edge");
  EXPECT_TRUE(open_in_chrome("https://example.com/?q=\"x\""));
  EXPECT_EQ(progs->calls(), std::vector<std::string>{"open https://example.com/?q=\"x\""});
  EXPECT_TRUE(desk->get(edge).maximized);
  EXPECT_EQ(recorded_waits().front(), 1.6);
  progs->fail_open = true;
  EXPECT_FALSE(open_in_chrome("https://example.com"));
}

TEST_F(PcTest, OpenInChromeWithoutADisplayStartsNothing) {
  touch(home->path() / "chrome");
  desk->display_present = false;
  EXPECT_FALSE(open_in_chrome("https://example.com"));
  EXPECT_TRUE(progs->calls().empty());
}

TEST_F(PcTest, OpenInBrowserTypesTheAddressIntoAnOpenBrowser) {
  assistant_in_front();
  WindowId ch = win("Mail - Chromium", [](W& w) { w.minimized = true; });
  EXPECT_TRUE(open_in_browser("https://example.com"));
  EXPECT_EQ(desk->foreground(), ch);
  EXPECT_FALSE(desk->get(ch).minimized);
  EXPECT_EQ(desk->keys(), (Keys{"down ctrl", "down l", "up l", "up ctrl", "down ctrl", "down a", "up a", "up ctrl",
                                "down ctrl", "down v", "up v", "up ctrl", "down enter", "up enter"}));
  EXPECT_TRUE(progs->calls().empty());
}

TEST_F(PcTest, OpenInBrowserStartsChromeWhenThePasteFails) {
  win("Mail - Chromium");
  desk->clipboard_reads = [](const std::string&) { return std::string(); };
  EXPECT_TRUE(open_in_browser("https://example.com"));
  auto keys = desk->keys();
  EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()), (Keys{"down esc", "up esc"}));
  EXPECT_EQ(progs->calls(), std::vector<std::string>{"open https://example.com"});
}

TEST_F(PcTest, OpenInBrowserTriesTheDevToolsRouteFirst) {
  ScopedEnv on("CDP_BROWSER", "1");
  config::_reset_for_tests();
  std::vector<std::pair<int, std::string>> calls;
  CDP_GOTO_FN = [&](int port, const std::string& url, double) { calls.emplace_back(port, url); };
  EXPECT_TRUE(open_in_browser("https://example.com"));
  EXPECT_EQ(calls, (std::vector<std::pair<int, std::string>>{{9333, "https://example.com"}}));
  CDP_GOTO_FN = [](int, const std::string&, double) { throw std::runtime_error("no website is open"); };
  EXPECT_TRUE(open_in_browser("https://example.com"));
  EXPECT_EQ(progs->calls(), std::vector<std::string>{"open https://example.com"});
}

// ---- closing

TEST_F(PcTest, CloseAppRefusesProtectedNames) {
  win("Vantorix");
  for (const char* n : {"Vantorix", "OSTREL", "my visual studio code window", "vantorix chrome"})
    EXPECT_EQ(close_app(n), "I will not close that one (Vantorix/editor).") << n;
  EXPECT_TRUE(progs->calls().empty());
  EXPECT_TRUE(desk->events().empty());
}

TEST_F(PcTest, CloseAppClosesBrowserWindowsByKind) {
  win("Vantorix - Google Chrome");
  win("Mail - Google Chrome");
  win("News - Chromium");
  win("knowledge base - Notepad");
  win("Docs - Mozilla Firefox");
  EXPECT_EQ(close_app("Chrome"), "Closed 2 window(s) of Chrome.");
  EXPECT_EQ(close_app("firefox"), "Closed 1 window(s) of firefox.");
  EXPECT_EQ(close_app("edge"), "Closed 1 window(s) of edge.");  // "knowledge" holds the letters
  EXPECT_EQ(close_app("the browser"), "No open window found for the browser (ignoring Vantorix's own window).");
  EXPECT_EQ(list_open_windows(), std::vector<std::string>{"Vantorix - Google Chrome"});
}

TEST_F(PcTest, CloseAppClosesASiteTabInFront) {
  assistant_in_front();
  WindowId yt = win("YouTube - Google Chrome");
  EXPECT_EQ(close_app("youtube"), "Closed the Youtube tab.");
  EXPECT_EQ(desk->foreground(), yt);
  EXPECT_EQ(desk->keys(), (Keys{"down ctrl", "down w", "up w", "up ctrl"}));
}

TEST_F(PcTest, CloseSiteWithAnInvisibleCharacterInTheTitle) {
  assistant_in_front();
  win("You\u200bTube - Google Chrome");
  EXPECT_EQ(close_site("youtube"),
            "I could not bring the Youtube tab to the front, sir, so I did not close anything -- click that tab and "
            "ask again.");
  EXPECT_TRUE(desk->keys().empty());
  EXPECT_EQ(close_site("yt"), std::nullopt);
}

TEST_F(PcTest, CloseAppEndsProgramsAndThenWindowsByTitle) {
  progs->endable = {"Notepad", "gedit"};
  EXPECT_EQ(close_app("Notepad"), "Closed Notepad.");
  EXPECT_EQ(close_app("gedit.exe"), "Closed gedit.exe.");
  EXPECT_EQ(close_app("youtube"), "Could not close 'youtube'.");
  EXPECT_EQ(close_app("no*"), "Could not close 'no*'.");
  EXPECT_EQ(progs->calls(), (std::vector<std::string>{"end Notepad", "end gedit", "end youtube"}));
  WindowId pad = win("report.txt - Mousepad");
  EXPECT_EQ(close_app("report.txt"), "Closed report.txt.");
  EXPECT_FALSE(desk->window(pad));
  EXPECT_EQ(close_app("   "), "Could not close '   '.");
}

TEST_F(PcTest, CloseAppWithoutANameClosesOnlyASafeWindowInFront) {
  WindowId self = assistant_in_front();
  EXPECT_EQ(close_app(), "Which app should I close, sir?");
  WindowId pad = win("Untitled - Notepad");
  desk->set_foreground(pad);
  EXPECT_EQ(close_app(), "Closed the current app.");
  EXPECT_FALSE(desk->window(pad));
  WindowId stuck = win("Stuck", [](W& w) { w.refuse_close = true; });
  desk->set_foreground(stuck);
  EXPECT_EQ(close_app(), "I could not close the window in front, sir.");
  (void)self;
}

}  // namespace
}  // namespace pc
