#include <gtest/gtest.h>

#include "core/pc/pc.h"
#include "core/pc/testing/fake_pc.h"

namespace pc {
namespace {

using testing::PcTest;
using W = platform::FakeDesktop::Win;

TEST(PcTitles, SelfDesktopAndSafeTitles) {
  struct Case {
    const char* title;
    bool self_or_desktop;
    bool safe;
  };
  const Case cases[] = {
      {"Vantorix", true, false},
      {"  VANTORIX  ", true, false},
      {"Ostrel", true, false},
      {"Vantorix docs - Chromium", false, false},  // own-title test is whole-text; safe test finds the word
      {"Program Manager", true, false},
      {"task switching", true, false},
      {"START", true, false},
      {"Start menu settings", false, true},
      {"", true, false},
      {"   ", true, false},
      {"default IME", false, false},
      {"MSCTFIME UI", false, false},
      {"main.cpp - Visual Studio Code", false, false},
      {"Untitled - Notepad", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_is_self_or_desktop(c.title), c.self_or_desktop) << c.title;
    EXPECT_EQ(_is_safe_title(c.title), c.safe) << c.title;
  }
  EXPECT_TRUE(_has_protected_word("notes about vantorix.txt - notepad"));
}

TEST(PcTitles, MatchTextDropsInvisibleCharactersAndKeepsSpaces) {
  EXPECT_EQ(_tl(" Whats\u200eApp\u200b "), " whatsapp ");
  EXPECT_EQ(_tl("A\ufeffB\u2060C"), "abc");
}

TEST(PcTitles, WholeWordBrowserAndUpTests) {
  for (const char* s : {"google chrome", "microsoft edge", "browser", "firefox", "opera"})
    EXPECT_TRUE(_names_browser(s)) << s;
  for (const char* s : {"notepad", "operator", "knowledge base"}) EXPECT_FALSE(_names_browser(s)) << s;
  for (const char* s : {"up", "upar", "scroll to top", "uper"}) EXPECT_TRUE(_means_up(s)) << s;
  for (const char* s : {"down", "neeche", "", "setup", "stop"}) EXPECT_FALSE(_means_up(s)) << s;
}

TEST_F(PcTest, WindowBehindSelfSkipsWhatIsNoTarget) {
  assistant_in_front();
  win("Min", [](W& w) { w.minimized = true; });
  win("Tool", [](W& w) { w.tool_window = true; });
  win("Dialog", [](W& w) { w.owned = true; });
  win("Elsewhere", [](W& w) { w.cloaked = true; });
  win("   ");
  win("Program Manager");
  WindowId pad = win("  Untitled - Notepad  ");
  EXPECT_EQ(window_behind_self(), (Target{pad, "Untitled - Notepad"}));
  EXPECT_EQ(front_window_title(), "Untitled - Notepad");
}

TEST_F(PcTest, WindowBehindSelfAcceptsTitlesThatOnlyHoldTheProductWord) {
  assistant_in_front();
  WindowId page = win("Vantorix manual - Chromium");
  EXPECT_EQ(window_behind_self().hwnd, page);
}

TEST_F(PcTest, NothingBehindTheAssistant) {
  assistant_in_front();
  win("Program Manager");
  EXPECT_EQ(window_behind_self(), Target{});
  EXPECT_EQ(target_window(true), Target{});
  EXPECT_EQ(front_window_title(), "");
  desk->fail_listing = true;
  EXPECT_EQ(window_behind_self(), Target{});
}

TEST_F(PcTest, WindowCentreUsesFloorDivision) {
  WindowId a = win("a", [](W& w) { w.left = 100, w.top = 50, w.right = 901, w.bottom = 650; });
  WindowId b = win("b", [](W& w) { w.left = -101, w.top = -101, w.right = -50, w.bottom = -50; });
  WindowId c = win("c", [](W& w) { w.left = -8, w.right = 1927; });
  EXPECT_EQ(_window_center(a), std::make_pair(500, 350));
  EXPECT_EQ(_window_center(b), std::make_pair(-76, -76));
  EXPECT_EQ(_window_center(c).first, 959);
  EXPECT_EQ(_window_center(999), std::make_pair(0, 0));
}

TEST_F(PcTest, TargetWindowLeavesAnAppInFrontAlone) {
  WindowId pad = win("Untitled - Notepad");
  desk->set_foreground(pad);
  EXPECT_EQ(target_window(true), (Target{pad, "Untitled - Notepad"}));
  EXPECT_TRUE(desk->events().empty());
}

TEST_F(PcTest, TargetWindowBringsTheWindowBehindForwardAndMaximisesIt) {
  assistant_in_front();
  WindowId browser = win("News - Chromium");
  EXPECT_EQ(target_window(false).hwnd, browser);
  EXPECT_TRUE(desk->events().empty());
  EXPECT_EQ(target_window(true), (Target{browser, "News - Chromium"}));
  EXPECT_EQ(desk->foreground(), browser);
  EXPECT_TRUE(desk->get(browser).maximized);
  EXPECT_EQ(recorded_waits(), std::vector<double>{0.3});
}

TEST_F(PcTest, TargetWindowGivesNothingWhenActivationIsRefused) {
  assistant_in_front();
  win("Untitled - Notepad", [](W& w) { w.refuse_activation = true; });
  EXPECT_EQ(target_window(true), Target{});
}

TEST_F(PcTest, ForceForegroundNeverMaximisesDialogsOrTheAssistant) {
  WindowId dialog = win("Save as", [](W& w) { w.minimized = true, w.maximize_box = false; });
  EXPECT_TRUE(_force_foreground(dialog));
  EXPECT_FALSE(desk->get(dialog).minimized);
  EXPECT_FALSE(desk->get(dialog).maximized);
  WindowId self = win("Vantorix");
  EXPECT_TRUE(_force_foreground(self));
  EXPECT_FALSE(desk->get(self).maximized);
  EXPECT_FALSE(_force_foreground(12345));
}

TEST_F(PcTest, FindWindowWalksTheStackingOrder) {
  WindowId first = win("Chat - whatsapp");
  win("WhatsApp");
  EXPECT_EQ(_find_window("WhatsApp")->id, first);
  EXPECT_EQ(_find_window("")->id, first);
  EXPECT_EQ(_find_window("whatsapp "), std::nullopt);  // names are not trimmed
  EXPECT_FALSE(_find_window("nothing"));
  EXPECT_EQ(_wait_window("nothing", 0.2), std::nullopt);
  EXPECT_TRUE(recorded_waits().empty());
  EXPECT_EQ(_wait_window("nothing", 1.5), std::nullopt);
  EXPECT_EQ(recorded_waits(), (std::vector<double>{0.5, 0.5, 0.5}));
}

TEST_F(PcTest, MaximizeRefusesProtectedAndUntitledWindows) {
  WindowId self = win("Vantorix");
  WindowId code = win("x - Visual Studio Code");
  WindowId none = win("");
  WindowId big = win("Big", [](W& w) { w.maximized = true; });
  WindowId pad = win("Notepad");
  EXPECT_FALSE(maximize(desk->get(self)));
  EXPECT_FALSE(maximize(desk->get(code)));
  EXPECT_FALSE(maximize(desk->get(none)));
  EXPECT_TRUE(maximize(desk->get(big)));
  EXPECT_TRUE(desk->events().empty());
  EXPECT_TRUE(maximize(desk->get(pad)));
  EXPECT_EQ(desk->events(), std::vector<std::string>{"maximize " + std::to_string(pad)});
}

TEST_F(PcTest, ToFrontAnswersWhetherTheWindowIsInFront) {
  assistant_in_front();
  EXPECT_FALSE(to_front("notepad"));
  WindowId pad = win("Untitled - Notepad");
  EXPECT_TRUE(to_front("notepad"));
  EXPECT_EQ(desk->foreground(), pad);
}

TEST_F(PcTest, ToFrontTriesTheMinimiseRestoreCycleWhenRaisingFails) {
  WindowId self = assistant_in_front();
  WindowId pad = win("Untitled - Notepad", [](W& w) { w.minimized = true, w.refuse_activation = true; });
  EXPECT_FALSE(to_front("notepad"));  // the window never came forward
  EXPECT_EQ(desk->foreground(), self);
  auto ev = desk->events();
  std::string id = std::to_string(pad);
  std::vector<std::string> tail(ev.end() - 4, ev.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"raise " + id, "minimize " + id, "restore " + id, "activate " + id}));
  auto waits = recorded_waits();
  EXPECT_EQ(std::vector<double>(waits.end() - 2, waits.end()), (std::vector<double>{0.25, 0.35}));
}

TEST_F(PcTest, FocusAppSentences) {
  EXPECT_EQ(focus_app("chrome"), "No window found for 'chrome'.");
  WindowId pad = win("Untitled - Notepad", [](W& w) { w.minimized = true; });
  EXPECT_EQ(focus_app("notepad"), "Brought Untitled - Notepad to the front.");
  EXPECT_FALSE(desk->get(pad).minimized);
  EXPECT_FALSE(desk->get(pad).maximized);
  desk->edit(pad, [](W& w) { w.refuse_activation = true; });
  EXPECT_EQ(focus_app("notepad"), "Focus fail: activation refused");
}

TEST_F(PcTest, FrontSafeAndSafeWindows) {
  WindowId self = win("Vantorix - Chrome");
  WindowId news = win("News - Google Chrome");
  desk->set_foreground(self);
  EXPECT_FALSE(_front_safe());
  desk->set_foreground(news);
  EXPECT_TRUE(_front_safe());
  auto safe = _safe_windows(" Chrome ");
  ASSERT_EQ(safe.size(), 1u);
  EXPECT_EQ(safe[0].id, news);
  EXPECT_TRUE(_safe_windows("   ").empty());
  desk->fail_foreground = true;
  EXPECT_FALSE(_front_safe());
}

TEST_F(PcTest, WindowLists) {
  win("Vantorix");
  win("main.cpp - Visual Studio Code");
  win("Program Manager");
  win("Untitled - Notepad ");
  win("Untitled - Notepad ");
  win("");
  win("Zero", [](W& w) { w.right = w.left; });
  EXPECT_EQ(open_window_titles(), (std::vector<std::string>{"Untitled - Notepad ", "Untitled - Notepad "}));
  EXPECT_EQ(list_open_windows(),
            (std::vector<std::string>{"Vantorix", "main.cpp - Visual Studio Code", "Program Manager",
                                      "Untitled - Notepad", "Untitled - Notepad"}));
  desk->fail_listing = true;
  EXPECT_TRUE(open_window_titles().empty());
  EXPECT_THROW(list_open_windows(), platform::DesktopError);
}

// A machine without a display: the desktop says so, and anything asked of it fails.
class NoDisplay : public platform::FakeDesktop {
 public:
  bool present() override { return false; }
  std::vector<platform::WindowInfo> windows() override { return fail(std::vector<platform::WindowInfo>{}); }
  std::optional<platform::WindowInfo> window(WindowId) override { return fail(std::optional<platform::WindowInfo>{}); }
  WindowId foreground() override { return fail(WindowId{0}); }
  int asked = 0;

 private:
  template <class T>
  T fail(T) {
    ++asked;
    throw platform::DesktopError("no display to act on");
  }
};

// Every command asks what is in front: without a display the answer is nothing, without a
// failed call each time.
TEST_F(PcTest, WithoutADisplayNothingIsInFrontAndTheDesktopIsNotAsked) {
  auto none = std::make_shared<NoDisplay>();
  platform::set_desktop(none);
  EXPECT_FALSE(desktop_present());
  EXPECT_EQ(front_window_title(), "");
  EXPECT_EQ(target_window(true), Target{});
  EXPECT_EQ(window_behind_self(), Target{});
  EXPECT_EQ(none->asked, 0);
  EXPECT_TRUE(recorded_waits().empty());
}

// A PC action the desktop cannot take ends in a sentence with the reason; a result that says
// whether it was done says not done; any other fault is not the desktop's and passes on.
TEST(PcActions, ADesktopFailureIsSaidWithItsReasonAndNothingElseIs) {
  auto failing = [](const char* why) {
    return [why]() -> Done { throw platform::DesktopError(why); };
  };
  EXPECT_EQ(or_could_not("close the popup", failing("no display to act on")),
            (Done{false, "I could not close the popup, sir -- there is no display to act on."}));
  auto no_grab = []() -> std::string { throw platform::DesktopError("no display to grab"); };
  EXPECT_EQ(or_could_not("list the windows", no_grab),
            "I could not list the windows, sir -- there is no display to grab.");
  EXPECT_EQ(or_could_not("close the popup", [] { return Done{true, "Closed the popup."}; }),
            (Done{true, "Closed the popup."}));
  EXPECT_THROW(or_could_not("close the popup", []() -> std::string { throw std::runtime_error("bug"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace pc
