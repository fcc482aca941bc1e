// The PC agent on the fake desktop and accessibility tree: the scan of the window in front, the
// executor's dispatch and its replies, the questions before risky keys, and the page socket
// against a scripted socket and a real headless Chromium.
#include <gtest/gtest.h>

#include "base/testing/data_folder.h"
#include "base/testing/temp_dir.h"
#include "core/agents/pc_agent.h"
#include "core/agents/testing/agents.h"
#include "core/pc/pc.h"
#include "core/pc/testing/fake_pc.h"
#include "core/pc/testing/headless_chromium.h"
#include "core/pc/testing/page_socket.h"
#include "core/screen/screen.h"
#include "platform/fake/accessibility_fake.h"
#include "tests/fakes/script_http.h"

namespace pc_agent {
namespace {

namespace ctl = platform::ctl;
using pc::testing::PageSocket;

[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

class PcAgent : public pc::testing::PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    screen::_reset_for_tests();
    tree = std::make_shared<platform::FakeAccessibility>();
    platform::set_accessibility(tree);
    vision_agent::SLEEP_FN = [this](double s) { agent_waits.push_back(s); };
  }
  void TearDown() override {
    vision_agent::SLEEP_FN = vision_agent::_real_sleep;
    platform::set_accessibility(nullptr);
    screen::_reset_for_tests();
    PcTest::TearDown();
  }
  platform::WindowId window(const std::string& title, int w = 800, int h = 600) {
    return win(title, [&](platform::FakeDesktop::Win& x) {
      x.right = x.left + w;
      x.bottom = x.top + h;
    });
  }
  std::shared_ptr<platform::FakeAccessibility> tree;
  std::vector<double> agent_waits;
  base::testing::ScopedEnv port{"PC_CDP_PORT", "1"};  // no DevTools browser answers here
};

TEST_F(PcAgent, TheScanDescribesTheWindowBehindTheAssistantWithItsControlsInOrder) {
  assistant_in_front();
  window("Untitled - Notepad");
  window("Inbox - Outlook");
  window("Inbox - Outlook");
  window("Program Manager");
  window("program manager");
  window("Tiny", 50, 300);
  window("localhost:8000/ - Chromium");
  auto pad = tree->add("Untitled - Notepad");
  pad->add("A", ctl::button, 10, 10, 30, 30).add("Text editor", ctl::edit, 0, 40, 800, 600);
  pad->add("Ln 1, Col 1", ctl::text, 0, 0, 10, 10).add("D", ctl::menu_item, 40, 10, 60, 30);
  ScreenScan sc = scan();
  EXPECT_EQ(sc["app_name"], "Untitled - Notepad");
  EXPECT_EQ(sc["screen_type"], "app");
  EXPECT_EQ(sc["windows"], json({"Inbox - Outlook", "program manager"}));
  std::vector<std::string> got;
  for (const auto& e : sc["elements"]) got.push_back(e["id"].get<std::string>() + " " + e["type"].get<std::string>() + " " + e["text"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{"e0 input Text editor", "e1 button A", "e2 button D", "e3 text Ln 1, Col 1"}));
  EXPECT_EQ(sc["elements"][1]["x"], 20);
  EXPECT_EQ(for_prompt(sc),
            "PC SCREEN NOW: window='Untitled - Notepad' (app)\nOTHER OPEN WINDOWS: 'Inbox - Outlook', 'program "
            "manager'\nELEMENTS (id [type] 'text'):\ne0 [input] 'Text editor'\ne1 [button] 'A'\ne2 [button] 'D'\ne3 "
            "[text] 'Ln 1, Col 1'");
}

TEST_F(PcAgent, TheAssistantsOwnPageIsNotTouched) {
  desk->set_foreground(window("Vantorix - Google Chrome"));
  window("Calculator");
  ScreenScan sc = scan();
  EXPECT_EQ(sc["screen_type"], "assistant_window");
  EXPECT_EQ(sc["app_name"], "VANTORIX (the assistant's own window -- do not touch it)");
  EXPECT_TRUE(sc["elements"].empty());
  EXPECT_FALSE(sc.contains("visible_text"));
  EXPECT_EQ(sc["windows"], json({"Calculator"}));
  struct Case {
    std::string title;
    bool own;
  };
  set_page_port(47999);
  for (const Case& c : std::vector<Case>{{" VANTORIX ", true},   {"vantorix - notes", true},
                                         {"vantorix-notes", false}, {"My Vantorix page", false},
                                         {"127.0.0.1:47999/?t=x - Chromium", true}, {"127.0.0.1:4799 - x", false},
                                         {"", false}})
    EXPECT_EQ(_is_hud(c.title), c.own) << c.title;
  set_page_port(0);
}

TEST_F(PcAgent, RiskyKeysAndEnterInAChatAreAskedAbout) {
  PcExecutor ex;
  struct Case {
    std::string goal, app;
    json plan;
    std::string ask;
  };
  const std::vector<Case> cases = {
      {"open notepad", "Notepad", {{"action", "press"}, {"key", "Alt + F4"}}, "Press alt+f4 on the PC, sir? Say yes or no."},
      {"close notepad", "Notepad", {{"action", "press"}, {"key", "alt+f4"}}, ""},
      {"chrome band karo", "Chrome", {{"action", "press"}, {"key", "ctrl+shift+w"}}, ""},
      {"closed captions on", "Chrome", {{"action", "press"}, {"key", "ctrl+w"}}, "Press ctrl+w on the PC, sir? Say yes or no."},
      {"type hello", "WhatsApp", {{"action", "press"}, {"key", " Enter "}}, "That would send it in WhatsApp, sir. Go ahead? Say yes or no."},
      {"type hello", "WhatsApp", {{"action", "type"}, {"text", "hello"}, {"enter", true}}, "That would send it in WhatsApp, sir. Go ahead? Say yes or no."},
      {"send hello", "WhatsApp", {{"action", "press"}, {"key", "enter"}}, ""},
      {"reply bhejo", "WhatsApp", {{"action", "press"}, {"key", "return"}}, ""},
      {"type hello", "Notepad", {{"action", "press"}, {"key", "enter"}}, ""},
      {"x", "Slack | " + std::string(50, 'g'), {{"action", "press"}, {"key", "enter"}},
       "That would send it in Slack | " + std::string(22, 'g') + ", sir. Go ahead? Say yes or no."},
      {"open notepad", "Notepad", {{"action", "click"}, {"key", "alt+f4"}}, ""},
  };
  for (const Case& c : cases) {
    ScreenScan sc = {{"target", "pc"}, {"app_name", c.app}};
    EXPECT_EQ(ex.confirm_text(c.goal, sc, c.plan, std::nullopt), c.ask) << c.goal << " " << c.plan.dump();
  }
}

TEST_F(PcAgent, TheExecutorsDispatchAndItsExaminedReplies) {
  desk->set_foreground(window("Book1 - Excel"));
  window("Calculator");
  PcExecutor ex;
  ScreenScan sc = {{"target", "pc"}, {"cdp_ws", ""}};
  ScanElement box = {{"id", "e0"}, {"via", "uia"}, {"x", 300}, {"y", 400}};
  struct Case {
    json plan;
    Result result;
  };
  const std::vector<Case> cases = {
      {{{"action", "switch"}, {"window", "Excel"}}, {false, "'Excel' is ALREADY in front -- do the next step instead"}},
      {{{"action", "switch"}, {"app", "calc"}}, {true, "ok"}},
      {{{"action", "switch"}, {"window", "Vantorix"}}, {false, "no such window"}},
      {{{"action", "switch"}, {"window", "Paint"}}, {false, "no window named 'Paint'"}},
      {{{"action", "drag"}}, {false, "unknown action 'drag'"}},
      {{{"text", "x"}}, {false, "unknown action None"}},
      {{{"action", "click"}}, {false, "no such element on screen"}},
      {{{"action", "open_url"}, {"url", "ftp://files.example.com"}}, {false, "no url"}},
      {{{"action", "click_on"}, {"what", "  "}}, {false, "nothing described"}},
      {{{"action", "type"}, {"text", ""}}, {false, "nothing to type"}},
      {{{"action", "wait"}, {"seconds", "abc"}}, {false, "wait failed: invalid_argument(\"could not convert string to float: 'abc'\")"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ex.execute(sc, c.plan, std::nullopt), c.result) << c.plan.dump();
  agent_waits.clear();
  for (json s : {json(30), json(0), json(-2)}) ex.execute(sc, {{"action", "wait"}, {"seconds", s}}, std::nullopt);
  EXPECT_EQ(agent_waits, (std::vector<double>{5.0, 1.0}));

  desk->clear_events();
  EXPECT_EQ(ex.execute(sc, {{"action", "tap"}, {"id", "e0"}}, box), Result(true, "ok"));
  EXPECT_EQ(desk->events(), (std::vector<std::string>{"move 300,400", "click 300,400"}));
}

TEST_F(PcAgent, AnAddressThatNoBrowserCouldOpenIsAFailedStep) {
  desk->display_present = false;
  PcExecutor ex;
  ScreenScan sc = {{"target", "pc"}, {"cdp_ws", ""}};
  EXPECT_EQ(ex.execute(sc, {{"action", "open_url"}, {"url", "example.com"}}, std::nullopt),
            Result(false, pc::NO_BROWSER));
  EXPECT_TRUE(agent_waits.empty());
}

TEST_F(PcAgent, NothingIsPressedIntoTheAssistantsOwnWindow) {
  desk->set_foreground(window("Vantorix - Google Chrome"));
  PcExecutor ex;
  ScreenScan sc = {{"target", "pc"}};
  for (const char* a : {"press", "scroll", "swipe", "type"})
    EXPECT_EQ(ex.execute(sc, {{"action", a}, {"text", "hi"}}, std::nullopt).second,
              "the assistant's own window is in front -- open or switch to the app first")
        << a;
  EXPECT_TRUE(desk->keys().empty());
}

// The assistant's window in front and a browser behind it: the page read and the page clicked
// are both the tab of the window behind, not the first tab of the list.
TEST_F(PcAgent, ClicksGoToThePageOfTheWindowBehindTheAssistant) {
  auto page = [](const std::string& text) {
    json records = json::array({{{"t", text}, {"x", 70}, {"y", 50}, {"k", "A"}, {"c", true}}});
    return PageSocket::Script([records](const json& cmd) {
      json result = cmd["method"] == "Runtime.evaluate"
                        ? json{{"result", {{"type", "string"}, {"value", records.dump()}}}}
                        : json::object();
      return std::vector<std::string>{json{{"id", cmd["id"]}, {"result", result}}.dump()};
    });
  };
  PageSocket inbox(page("Compose")), example(page("More information..."));
  fakes::ScriptedHttp devtools;
  devtools.handle([&](const fakes::Recorded&) {
    return fakes::Reply::of(json::array(
        {{{"type", "page"}, {"title", "Inbox"}, {"url", "https://mail.test/"}, {"webSocketDebuggerUrl", inbox.url()}},
         {{"type", "page"}, {"title", "Example Domain"}, {"url", "https://example.test/"},
          {"webSocketDebuggerUrl", example.url()}}}));
  });
  base::testing::ScopedEnv cdp("PC_CDP_PORT", std::to_string(devtools.port()));
  assistant_in_front();
  window("Example Domain - Google Chrome");
  vision_agent::testing::ScriptedPlanner planner{{R"({"action":"click","id":"e0"})", R"({"action":"done"})"}};
  EXPECT_EQ(run("open more information", nullptr, nullptr, planner.fn()), "Done, sir.");
  EXPECT_NE(planner.prompts.at(0).find("e0 [button] 'More information...'"), std::string::npos);
  std::vector<std::string> clicks;
  for (const json& c : example.got())
    if (c["method"] == "Input.dispatchMouseEvent") clicks.push_back(c["params"]["type"].get<std::string>());
  EXPECT_EQ(clicks, (std::vector<std::string>{"mouseMoved", "mousePressed", "mouseReleased"}));
  EXPECT_EQ(inbox.connections(), 0);
  EXPECT_TRUE(desk->events().empty());
}

TEST(PageSocketBatch, EachCommandWaitsForTheAnswerBeforeIt) {
  PageSocket page(PageSocket::Script([](const json& cmd) {
    std::vector<std::string> out = {R"({"method":"Page.frameNavigated","params":{}})"};
    if (cmd["id"] == 1) out.push_back(R"({"id":1,"result":{},"error":{}})");
    if (cmd["id"] == 2) out.push_back(R"({"id":2,"result":{}})");
    if (cmd["id"] == 3) out.push_back(R"({"id":3,"error":{"code":-32000,"message":"No node"}})");
    return out;
  }));
  EXPECT_TRUE(_cdp_send(page.url(), {{"Input.insertText", {{"text", "a"}}}, {"Input.insertText", {{"text", "b"}}}}));
  ASSERT_EQ(page.got().size(), 2u);
  EXPECT_EQ(page.got()[1].dump(), R"({"id":2,"method":"Input.insertText","params":{"text":"b"}})");
  EXPECT_EQ(page.sent_before(), (std::vector<size_t>{0, 2}));  // command 2 came after reply 1
  // Every batch has its own connection and starts again at 1; an error stops the batch.
  try {
    _cdp_send(page.url(), {{"A", json::object()}, {"B", json::object()}, {"C", json::object()}, {"D", json::object()}});
    FAIL() << "an error answer passed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), R"({"code":-32000,"message":"No node"})");
  }
  EXPECT_EQ(page.got().size(), 5u);
  EXPECT_EQ(page.got()[2]["id"], 1);
  EXPECT_TRUE(_cdp_send(page.url(), {}));  // opened and closed, nothing sent
  EXPECT_EQ(page.got().size(), 5u);
}

// A real page: the click goes over the page socket at the element's page point, and the page
// changes; the desktop mouse never moves.
class PcAgentOnChromium : public pc::testing::HeadlessChromium {
 protected:
  std::string start_page() override {
    site_ = std::make_unique<fakes::ScriptedHttp>();
    site_->handle([](const fakes::Recorded&) {
      return fakes::Reply{200,
                          "<title>Counter</title><button id=b style='position:absolute;left:20px;top:30px;width:100px;"
                          "height:40px' onclick=\"document.title='Clicked'\">Go</button><input id=q>",
                          "text/html",
                          {{"Connection", "close"}},
                          {}};
    });
    return site_->base() + "/";
  }
  std::unique_ptr<fakes::ScriptedHttp> site_;
};

TEST_F(PcAgentOnChromium, AClickOnAPageElementChangesThePage) {
  ASSERT_TRUE(wait_for_web_page());
  base::testing::ScopedEnv port("PC_CDP_PORT", std::to_string(port_));
  auto desk = std::make_shared<platform::FakeDesktop>();
  platform::set_desktop(desk);
  desk->set_foreground(desk->add("Counter - Chromium"));
  vision_agent::SLEEP_FN = [](double) {};
  std::string ws = _cdp_ws();
  ASSERT_FALSE(ws.empty());
  // The tab shows the address before the page is in; wait (bounded) until it is.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pc::cdp_eval(ws, "!!document.getElementById('b') && document.readyState === 'complete'", 5) != true &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Two frames drawn: the page takes input from then on. The button's centre as the page reads it.
  pc::cdp_eval(ws, "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))", 10);
  json at = pc::cdp_eval(ws, "(() => { const r = document.getElementById('b').getBoundingClientRect(); "
                             "return [Math.floor(r.x + r.width / 2), Math.floor(r.y + r.height / 2)]; })()", 5);
  ASSERT_EQ(at, json({70, 50}));
  ScreenScan sc = {{"target", "pc"}, {"cdp_ws", ws}};
  PcExecutor ex;
  EXPECT_EQ(ex.execute(sc, {{"action", "click"}, {"id", "e0"}}, ScanElement{{"via", "cdp"}, {"x", 70}, {"y", 50}}),
            Result(true, "ok"));
  EXPECT_EQ(ex.execute(sc, {{"action", "type"}, {"id", "e1"}, {"text", "hello"}},
                       ScanElement{{"via", "cdp"}, {"x", 0}, {"y", 0}}),
            Result(true, "ok"));
  EXPECT_EQ(pc::cdp_eval(ws, "document.title", 5), "Clicked");
  EXPECT_TRUE(desk->events().empty());
  vision_agent::SLEEP_FN = vision_agent::_real_sleep;
  platform::set_desktop(nullptr);
}

}  // namespace
}  // namespace pc_agent
