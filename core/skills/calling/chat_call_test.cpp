/*
 * Runs the chat call code against a fake adb and compares the returned sentence, the commands that
 * sent() recorded and the contact and app the agent remembers. Each phone test first scripts the
 * fake's answers and only then makes the call. The fake moves through named states: sending the
 * link enters "first", a tap on the continue button may lead to "second", and the screen dump
 * answers according to the state. The last test needs no phone and checks directly how a spoken
 * phrase picks an item from a list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text.h"
#include "core/agent/frame.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/screen_items.h"
#include "core/skills/calling/testing/phone_fixture.h"

namespace {

using fakes::FakeAdb;

// The path starts at VTX_SOURCE_DIR, or at the working directory when that is not set. A file that
// cannot be opened yields an empty string, so a wrong path shows up as an empty screen and not as
// an error here.
std::string fixture(const std::string& name) {
  const char* src = std::getenv("VTX_SOURCE_DIR");
  std::filesystem::path p = std::filesystem::path(src ? src : ".") / "core/skills/calling/testing" / name;
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The whole recorded command, with the phone's serial in front and the number as bare digits: "+91
// 98765 43210" loses its plus and its spaces.
const std::string LINK_SENT = "-s S1 shell am start -a android.intent.action.VIEW -d 'https://wa.me/919876543210'";

// WhatsApp on one phone: the link opens a browser page or the chat itself, the page's button
// leads to the chat, and the screen the phone shows follows those steps.
class ChatCall : public calling::testing::CallingTest {
 protected:
  void SetUp() override {
    CallingTest::SetUp();
    phones_on({"S1"});
    // All three names contain "Papa", but only one is exactly that. The exact name can therefore
    // be called at once, while a near miss has several contacts to offer.
    contact_rows("S1", {{"Papa", "+91 98765 43210"}, {"Papa Home", "9811100001"}, {"Papa Office", "9811100002"}});
  }
  // After the link: `first` on screen; the continue button's tap leads to `second`.
  void screens(const std::string& first, const std::string& second = "") {
    // The dump is tied to the state "first", which only the link brings about, so the scripted
    // screen cannot be seen before the link was sent.
    FakeAdb::moves(adb.on({"-s", "S1", "shell", "am", "start", "-a", "android.intent.action.VIEW", "**"}), "first");
    FakeAdb::states(adb.on({"exec-out", "uiautomator dump /dev/tty"}, {fixture(first)}), "first");
    if (!second.empty()) {
      // Only a tap at exactly this point moves on to the second screen. Code that taps elsewhere
      // keeps reading the first one.
      FakeAdb::states(adb.on({"-s", "S1", "shell", "input", "tap", "540", "1500"}), "first", "second");
      FakeAdb::states(adb.on({"exec-out", "uiautomator dump /dev/tty"}, {fixture(second)}), "second");
    }
  }
  std::vector<std::string> taps() const {
    std::vector<std::string> out;
    // Keeps just the coordinates: a command ending in "input tap 540 1500" becomes "540 1500".
    for (const std::string& l : sent())
      if (l.find("input tap") != std::string::npos) out.push_back(l.substr(l.find("tap ") + 4));
    return out;
  }
};

// Covers the full path within the three passes: the first reading shows the continue page, the
// next one the chat with its button.
TEST_F(ChatCall, ThroughTheContinuePageToTheCallButton) {
  screens("continue_to_chat.xml", "wa_chat_papa.xml");
  rest_ok();
  EXPECT_EQ(calling::_wa_call_tap("Papa", "+91 98765 43210", true, "S1"), "Tapped 'Video call' in Papa's chat on your phone, sir.");
  ASSERT_FALSE(sent().empty());
  // The link has to be the first command recorded, ahead of both taps.
  EXPECT_EQ(sent()[0], LINK_SENT);
  EXPECT_EQ(taps(), (std::vector<std::string>{"540 1500", "840 157"}));  // the video button has only its id
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Papa");
  EXPECT_EQ(agent::_last_app.get_str("pkg"), "com.whatsapp");
  EXPECT_EQ(agent::_last_app.get_str("where"), "phone");
}

// The chat is on screen straight after the link, so a single tap is expected. The same screen dump
// gave 840 157 for video in the test above, so mixing up the two buttons would be noticed.
TEST_F(ChatCall, VoiceTakesTheVoiceButtonOnly) {
  screens("wa_chat_papa.xml");
  rest_ok();
  EXPECT_EQ(calling::_wa_call_tap("Papa", "919876543210", false, "S1"), "Tapped 'Voice call' in Papa's chat on your phone, sir.");
  EXPECT_EQ(taps(), std::vector<std::string>{"950 157"});
}

TEST_F(ChatCall, NeverCallsFromTheCallsTabOrAnotherChat) {
  screens("wa_calls_tab.xml");
  rest_ok();
  const std::string please = "I opened Papa's chat on your phone, sir, but I could not find the video call button. Please tap it.";
  EXPECT_EQ(calling::_wa_call_tap("Papa", "+91 98765 43210", true, "S1"), please);
  EXPECT_TRUE(taps().empty());
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Papa");  // the chat did open

  // The same screen is read for a second name. The list of taps covers the whole test, so its
  // being empty clears both calls.
  EXPECT_EQ(calling::_wa_call_tap("Ravi", "+91 98765 43210", true, "S1"),
            "I opened Ravi's chat on your phone, sir, but I could not find the video call button. Please tap it.");
  EXPECT_TRUE(taps().empty());
}

TEST_F(ChatCall, ATapThePhoneRefusedIsNoCall) {
  screens("wa_chat_papa.xml");
  // Any tap on this phone now fails with exit status 1, while the link and the screen dump still
  // work.
  adb.on({"-s", "S1", "shell", "input", "tap", "**"}, {"", "error: closed", 1});
  rest_ok();
  EXPECT_EQ(calling::_wa_call_tap("Papa", "+919876543210", true, "S1"),
            "I opened Papa's chat on your phone, sir, but I could not find the video call button. Please tap it.");
  // One refused tap for each of the three passes: the button is looked up and tried again every
  // time before the code gives up.
  EXPECT_EQ(taps().size(), 3u);
}

TEST_F(ChatCall, NumbersAndLinksThatDoNotOpen) {
  adb.on({"-s", "S1", "shell", "am", "start", "-a", "android.intent.action.VIEW", "-d", "'https://wa.me/1234567890'"},
         {"", "Error: Activity not started, unable to resolve Intent", 1});
  rest_ok();
  // Nine digits are refused before any command goes out, which the empty list on the next step
  // confirms.
  EXPECT_EQ(calling::_wa_call_tap("Papa", "98765 4321", true, "S1"), "I do not have a usable number for Papa, sir.");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(calling::_wa_call_tap("Papa", "1234567890", true, "S1"), "I could not open WhatsApp on your phone, sir.");
  // Neither the short number nor the failed link may leave a remembered contact behind.
  EXPECT_EQ(agent::_last_contact.get("name"), nullptr);
  settings({{"whatsapp_link_base_url", "https://chat.example.test/"}});
  // The reply is ignored here, as only the link matters: the digits are joined to the configured
  // base, which already ends in a slash.
  calling::_wa_call_tap("Papa", "+91 98765 43210", true, "S1");
  EXPECT_TRUE(std::ranges::any_of(sent(), [](const std::string& l) { return text::endswith(l, "-d 'https://chat.example.test/919876543210'"); }));
}

TEST_F(ChatCall, ByNameOnePhoneAnOfferOrNoPhone) {
  screens("wa_chat_papa.xml");
  rest_ok();
  EXPECT_EQ(calling::_whatsapp_call_on_phone("papa", true), "Tapped 'Video call' in Papa's chat on your phone, sir.");
  // The misspelt name gives no sure pick, so nothing is called. The offer is stored with its
  // intent, and the later "3" depends on it.
  EXPECT_EQ(calling::_whatsapp_call_on_phone("papaa", false),
            "Which one shall I voice call, sir? 1) Papa   2) Papa Home   3) Papa Office   -- say the number.");
  EXPECT_EQ(agent::_pending_contact.get_str("intent"), "wa_voice");
  // The pick opens Papa Office's chat; the screen still shows Papa's, whose button is not tapped.
  EXPECT_EQ(calling::contact_pick("3"),
            "I opened Papa Office's chat on your phone, sir, but I could not find the voice call button. Please tap it.");
  EXPECT_TRUE(std::ranges::any_of(sent(), [](const std::string& l) { return l.find("wa.me/919811100002") != std::string::npos; }));
  // The count covers the whole test, and its one tap belongs to the video call at the start.
  EXPECT_EQ(taps().size(), 1u);
  // With no phone the method returns before it searches for the name.
  phones_on({});
  EXPECT_EQ(calling::_whatsapp_call_on_phone("papa"), "No phone is connected, sir.");
}

TEST(ScreenItems, BestItemScoring) {
  using screen::Item;
  // Position, class and source are the same for every item, so only the text, the tappable flag
  // and the id can affect the choice.
  auto it = [](std::string text, bool tap = false, std::string rid = "") { return Item{text, 1, 2, tap, "View", "uiautomator", rid}; };
  struct Case {
    const char* what;
    std::vector<Item> items;
    std::optional<std::string> want;  // text, or "#rid" for an item without text
  };
  // The rows fix the order of preference and the limits: equal text beats longer text, and an id
  // can match when there is no text. "on" occurs in both "Contacts" and "Turn on", and the first
  // is expected. A phrase of pure punctuation or in Devanagari finds nothing, even when an item
  // has the identical text.
  const Case cases[] = {
      {"Send", {it("Send message"), it("Send", true)}, "Send"},
      {"tap on the search button", {it("Search")}, "Search"},
      {"setting", {it("Settings")}, "Settings"},
      {"on", {it("Contacts"), it("Turn on")}, "Contacts"},
      {"wi-fi", {it("Wi-Fi", true)}, "Wi-Fi"},
      {"open camera", {it("", false, "app:id/camera_button")}, "#app:id/camera_button"},
      {"?!", {it("?!")}, std::nullopt},
      {"राहुल", {it("राहुल")}, std::nullopt},
      {"xyz", {}, std::nullopt},
      {"qqqq", {it("Settings")}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = calling::_best_item(c.items, c.what);
    // Stays unset when no item was chosen, which keeps "nothing found" apart from an item with
    // empty text.
    std::optional<std::string> shown;
    if (got) shown = got->text.empty() ? "#" + got->rid : got->text;
    EXPECT_EQ(shown, c.want) << c.what;
  }
  // A search box is recognised by its id alone or by its wording, while an ordinary message field
  // must not pass for one.
  EXPECT_TRUE(calling::_is_search_box(it("", false, "app:id/search_src_text")));
  EXPECT_TRUE(calling::_is_search_box(it("Find friends", true)));
  EXPECT_FALSE(calling::_is_search_box(it("Type a message")));
}

}  // namespace
