// The web steps of a replay in a real headless Chromium: locating, typing, tapping, the short
// texts of the page, and a web routine replayed whole with a missing person's near names.
#include <chrono>
#include <thread>

#include "base/testing/temp_dir.h"
#include "core/learned/internal.h"
#include "core/learned/learned.h"
#include "core/learned/testing/book.h"
#include "core/pc/pc.h"
#include "core/pc/testing/headless_chromium.h"
#include "settings/config.h"
#include "tests/fakes/script_http.h"

namespace learned {
namespace {

// The clickable elements write what happened into document.title, so a test can read a click's
// effect from outside. The rest are edge cases: a disabled Send ahead of an enabled one, a text 20
// wide, one at top 2000, and one of 70 characters, over the 60 the script keeps.
const char* const CHAT = R"(<!doctype html><html><head><title>Chat</title></head><body style="margin:0">
<input placeholder="Search or start new chat" style="display:block;width:300px;height:30px">
<div role="listitem" style="width:300px;height:30px" onclick="document.title='open:Meera Iyer'"><span>Meera Iyer</span></div>
<div role="listitem" style="width:300px;height:30px" onclick="document.title='open:Kavya'"><span>Kavya</span></div>
<div contenteditable="true" aria-label="Type a message" style="width:300px;height:30px">old</div>
<button disabled style="width:100px;height:30px">Send</button>
<button style="width:100px;height:30px" onclick="document.title='sent:'+document.querySelector('[contenteditable]').innerText">Send</button>
<span style="display:inline-block;width:20px;height:30px">Meh</span>
<div style="position:absolute;top:2000px;width:200px;height:30px">Meenakshi far below</div>
<div style="width:300px;height:30px">A text that is much too long to be a name on any list of people at all</div>
</body></html>)";

class Web : public pc::testing::HeadlessChromium {
 protected:
  // The server is made here because its address is part of the page to open; site_ keeps it
  // answering for the rest of the test.
  std::string start_page() override {
    site_ = std::make_unique<fakes::ScriptedHttp>();
    site_->handle([](const fakes::Recorded&) {
      return fakes::Reply{200, CHAT, "text/html", {{"Connection", "close"}}, {}};
    });
    return site_->base() + "/chat";
  }
  void SetUp() override {
    pc::testing::HeadlessChromium::SetUp();
    // A fatal failure or skip in the base SetUp only leaves that function, so it is checked here
    // before the browser is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(wait_for_web_page());
    // Looks up to 600 times, 50 ms apart, so about 30 s of waiting: a page target can exist before
    // its document has loaded.
    for (int i = 0; i < 600 && title() != "Chat"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(title(), "Chat");
  }
  json eval(const std::string& js) { return pc::cdp_eval(pc::cdp_web_tab(port_, 8).socket, js, 15); }
  std::string title() {
    json t = eval("document.title");
    return t.is_string() ? t.get<std::string>() : "";
  }
  std::unique_ptr<fakes::ScriptedHttp> site_;
};

TEST_F(Web, TypesAndTapsByEachLocator) {
  EXPECT_EQ(web_act(port_, "placeholder", "Search or start new chat", "type", "Meera"), std::make_pair(true, std::string()));
  EXPECT_EQ(eval("document.querySelector('input').value"), "Meera");
  EXPECT_EQ(web_act(port_, "text", "Meera Iyer"), std::make_pair(true, std::string()));
  EXPECT_EQ(title(), "open:Meera Iyer");
  // The field starts with "old"; the title "sent:hello there" below shows that typing replaced it
  // instead of adding to it.
  EXPECT_EQ(web_act(port_, "aria", "Type a message", "type", "hello there"), std::make_pair(true, std::string()));
  // The disabled Send gives way to the enabled one of the same text.
  EXPECT_EQ(web_act(port_, "css", "button[disabled]"), std::make_pair(true, std::string()));
  EXPECT_EQ(title(), "sent:hello there");
  // Both misses give the script's own reason: no text equals or contains Rahul, and no element has
  // the id used next.
  EXPECT_EQ(web_act(port_, "text", "Rahul"), std::make_pair(false, std::string("nahi mila")));
  EXPECT_EQ(web_act(port_, "id", "nothing"), std::make_pair(false, std::string("nahi mila")));
}

TEST_F(Web, ShortVisibleTextsAndNearNames) {
  std::vector<std::string> texts = _page_texts(port_);
  auto has = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
  EXPECT_TRUE(has("Meera Iyer"));
  EXPECT_TRUE(has("Meenakshi far below"));  // further down still counts
  EXPECT_FALSE(has("Meh"));                 // narrower than 40
  // The row and the span inside it read the same, so a count of one shows that repeats are
  // dropped.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Meera Iyer"), 1);
  // size counts bytes while the script counts UTF-16 units; the page is plain ASCII, so the two
  // agree.
  for (const auto& t : texts) EXPECT_LE(t.size(), 60u) << t;

  SLEEP_FN = [](double) {};
  int saved = 0;
  {
    base::testing::ScopedEnv port("PC_CDP_PORT", std::to_string(port_));
    config::_reset_for_tests();
    EXPECT_EQ(_near_names("Meera"), (std::vector<std::string>{"Meera Iyer", "Meenakshi far below"}));
    EXPECT_EQ(_near_names("Kavyanjali"), (std::vector<std::string>{"Kavya"}));
    saved = _web_port();
  }
  config::_reset_for_tests();
  SLEEP_FN = nullptr;
  EXPECT_EQ(saved, port_);
}

TEST_F(Web, AWebRoutineReplaysAndAMissingPersonLeavesNearNames) {
  base::testing::TempDir dir;
  _use_file_for_tests(dir / "learned.json");
  SLEEP_FN = [](double) {};
  base::testing::ScopedEnv port("PC_CDP_PORT", std::to_string(port_));
  config::_reset_for_tests();
  record("chat msg", "pc", {{"kisko", "Meera Iyer"}, {"kya", "hi"}}, "chrome")
      .step("tap", {{"web", "text=Meera Iyer"}}, "", "Meera Iyer")
      .step("type", {{"web", "aria=Type a message"}}, "hi")
      .step("tap", {{"web", "text=Send"}})
      .save();
  clear_last_options();
  // The recorded values are swapped for the given ones: the first tap goes to Kavya, and "see you"
  // is typed in place of "hi". All three recorded steps are counted as done.
  EXPECT_EQ(play("chat msg", {{"kisko", "Kavya"}, {"kya", "see you"}}), std::make_pair(true, 3));
  EXPECT_EQ(title(), "sent:see you");
  // No text on the page contains Meeraj, so the first tap fails, no step counts as done, and the
  // similar names are left in last_options.
  EXPECT_EQ(play("chat msg", {{"kisko", "Meeraj"}, {"kya", "x"}}), std::make_pair(false, 0));
  EXPECT_EQ(last_options()["options"], (json{"Meera Iyer", "Meenakshi far below"}));
  config::_reset_for_tests();
  SLEEP_FN = nullptr;
  clear_last_options();
  _use_file_for_tests(dir / "gone" / "learned.json");
}

}  // namespace
}  // namespace learned
