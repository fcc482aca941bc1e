#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/wiring.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/app_control/testing/bench.h"
#include "core/skills/app_control/wire.h"

namespace app_control {
namespace {

using testing::Bench;
using Lines = testing::Lines;

using agent::Done;

TEST_F(Bench, TypeTextOnThePhones) {
  EXPECT_EQ(phone_type_text("hi"), (Done{false, "I could not type on your phone, sir."}));
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}});
  EXPECT_EQ(phone_type_text("hello world", "S1"), (Done{true, "Typed on 1 phone(s)."}));
  EXPECT_EQ(sent_to("S1"), Lines{"shell input text 'hello%sworld'"});
  adb.on({"-s", "S2", "shell", "input", "text", "**"}, {"", "error: device offline", 1});
  EXPECT_EQ(phone_type_text("it's", "all"), (Done{true, "Typed on 1 phone(s)."}));
  EXPECT_EQ(phone_type_text("x", "S2"),
            (Done{false, "I could not type on your phone, sir -- the phone is not reachable over ADB right now -- "
                         "please reconnect it."}));
}

// A screen of the current phone whose one text box shows `shown`.
std::string dump_showing(const std::string& shown) {
  return "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?><hierarchy rotation=\"0\">"
         "<node index=\"0\" text=\"" + shown + "\" resource-id=\"com.x:id/search_src_text\" "
         "class=\"android.widget.EditText\" package=\"com.x\" content-desc=\"\" clickable=\"true\" "
         "bounds=\"[40,200][900,300]\"/></hierarchy>";
}

TEST_F(Bench, LiveTypingIsCheckedOnTheScreen) {
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  // No phone chosen: the one connected phone is read without naming it.
  adb.on({"exec-out", "uiautomator dump /dev/tty"}, {dump_showing("Hello World and more")});
  EXPECT_EQ(phone_type_text("hello world"), (Done{true, "Typed on 1 phone(s)."}));  // a work-mode turn: no look
  EXPECT_TRUE(tool_waits.empty());
  agent::_current.set("live", true);
  EXPECT_EQ(phone_type_text("  HELLO \t world "), (Done{true, "Typed on 1 phone(s)."}));
  EXPECT_EQ(tool_waits, std::vector<double>{0.6});
  std::string longer(45, 'q');
  // Not on the screen: not typed, whatever the phone layer said.
  EXPECT_EQ(phone_type_text(longer),
            (Done{false, "I tried to type '" + longer.substr(0, 40) + "', but it did not appear in the box on your "
                         "phone, sir. Tap the search box first, or say 'search " + longer.substr(0, 40) + " in <app>'."}));
  EXPECT_EQ(phone_type_text("   "), (Done{true, "Typed on 1 phone(s)."}));  // nothing to compare
}

TEST_F(Bench, PressKeysOnThePhones) {
  EXPECT_EQ(phone_press_key("home"), "I could not press home on your phone, sir.");
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  EXPECT_EQ(phone_press_key("home"), "Pressed home on 1 phone(s).");
  EXPECT_EQ(phone_press_key("Back"), "Pressed Back on 1 phone(s).");
  Lines sent = sent_to("S1");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "shell input keyevent '3'");
  EXPECT_EQ(sent[1], "shell input keyevent 'Back'");  // not in the key table: sent as spoken
  adb.on({"-s", "S1", "shell", "input", "keyevent", "**"}, {"", "error: device unauthorized", 1});
  EXPECT_EQ(phone_press_key("enter", "S1"),
            "I could not press enter on your phone, sir -- the phone has not allowed USB debugging from this PC.");
}

TEST_F(Bench, TypeIntoAndClearSearchOnThePc) {
  EXPECT_EQ(type_into("the search box", "abc"), "No box like 'the search box' was visible, so nothing was typed.");
  EXPECT_EQ(whatsapp_clear_search(), "WhatsApp is not open.");
  auto wa = win("WhatsApp");
  desk->clear_events();
  EXPECT_EQ(whatsapp_clear_search(), "Cleared the search.");
  EXPECT_EQ(desk->foreground(), wa);
  EXPECT_EQ(desk->keys(), (Lines{"down ctrl", "down f", "up f", "up ctrl", "down ctrl", "down a", "up a", "up ctrl",
                                 "down delete", "up delete", "down esc", "up esc"}));
}

// Typing into a box and bringing a window forward write PC control's lines once, from the tools or
// called straight; a desktop that cannot look is said (a return line), any other fault is a
// failure line and reaches the caller.
TEST_F(Bench, EveryTypingAndFocusIsTracedOnce) {
  base::testing::TempDir dir;
  base::testing::ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  agent::ToolTable tools;
  wiring::Registry r(tools);
  wire(r);
  win("Untitled - Notepad");
  std::function<pc::Clicked()> click = [] { return pc::Clicked{true, "Clicked: search"}; };
  whatsapp_pc_face->see_and_click = [&](const std::string&) { return click(); };
  const Lines typed = {"-> pc.type_into ('the search box', 'hi')",
                       "<- pc.type_into  N.Ns  Typed into 'the search box': hi"};
  const Lines focused = {"-> pc.focus_app ('notepad',)",
                         "<- pc.focus_app  N.Ns  Brought Untitled - Notepad to the front."};
  struct Road {
    const char* name;
    std::function<std::string()> run;
    Lines lines;
  } roads[] = {
      {"the typing tool", [&] { return tools.call("type_into", {{"where", "the search box"}, {"text", "hi"}}); }, typed},
      {"the typing tool's function", [] { return type_into("the search box", "hi"); }, typed},
      {"a screen that cannot be grabbed",
       [&] {
         click = []() -> pc::Clicked { throw platform::DesktopError("no display to grab"); };
         return type_into("the search box", "hi");
       },
       {"-> pc.type_into ('the search box', 'hi')",
        "<- pc.type_into  N.Ns  I could not type into 'the search box', sir -- there is no display to grab."}},
      {"a fault of another kind",
       [&] {
         click = []() -> pc::Clicked { throw std::runtime_error("model down"); };
         EXPECT_THROW(type_into("the search box", "hi"), std::runtime_error);
         return std::string();
       },
       {"-> pc.type_into ('the search box', 'hi')", "!! pc.type_into FAILED after N.Ns: runtime_error('model down')"}},
      {"the focus tool", [&] { return tools.call("pc_focus_window", {{"name", "notepad"}}); }, focused},
      {"no such window", [&] { return tools.call("pc_focus_window", {{"name", "chrome"}}); },
       {"-> pc.focus_app ('chrome',)", "<- pc.focus_app  N.Ns  No window found for 'chrome'."}},
  };
  for (const Road& road : roads) {
    trace::testing::fresh(dir / "trace.log");
    road.run();
    EXPECT_EQ(trace::testing::calls_of({"pc.type_into", "pc.focus_app"}), road.lines) << road.name;
  }
}

}  // namespace
}  // namespace app_control
