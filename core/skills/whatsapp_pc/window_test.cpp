// Reading the WhatsApp window through the fake accessibility tree: the left pane, list rows,
// the contact options, the open chat's name and the wait.
#include <gtest/gtest.h>

#include "core/skills/whatsapp_pc/testing/bench.h"

namespace whatsapp_pc {
namespace {

using testing::Bench;
using testing::Lines;
namespace ctl = platform::ctl;
using fakes::gemini_text;

class Window : public Bench {};

TEST_F(Window, TheLeftPaneEndsByTheAppWindowsWidth) {
  struct Case {
    std::string title;
    int left, width, limit;
  } cases[] = {{"WhatsApp", -8, 1920, 560}, {"WhatsApp", 100, 900, 505}, {" whatsapp ", 0, 1100, 560},
               {"WhatsApp Beta", 100, 900, 560}};
  for (const auto& c : cases) {
    auto d = std::make_shared<platform::FakeDesktop>();
    platform::set_desktop(d);
    platform::FakeDesktop::Win w;
    w.title = c.title;
    w.left = c.left;
    w.right = c.left + c.width;
    w.bottom = 800;
    d->add(w);
    EXPECT_EQ(_left_pane_limit(), c.limit) << c.title << " " << c.width;
  }
  platform::set_desktop(desk);
  desk->fail_listing = true;
  EXPECT_EQ(_left_pane_limit(), 560);
}

TEST(RowName, LabelsTimesAndPreviewsGo) {
  struct Case {
    std::string row, name;
  } cases[] = {{"3 unread messages Office Team 9:15 pm See you soon", "Office Team"},
               {"View status Dad Yesterday Photo", "Dad"},
               {"Mom 12/03/2024 Hi", "Mom"},
               {"Team Sunday Club", "Team"},
               {"Asha 10:05 a.m. ok", "Asha"},
               {"Unread Ravi", "Ravi"}};
  for (const auto& c : cases) EXPECT_EQ(_row_name(c.row), c.name) << c.row;
  for (const char* label : {"Archived", "Chats", "Search or start a new chat", "Search Party"})
    EXPECT_TRUE(NOT_A_NAME().match(_row_name(label))) << label;
}

TEST_F(Window, ListNamesAreTakenTopToBottomInThePaneWithThePrefixAnywhere) {
  whatsapp();
  node("Mom", 200, 300);
  node("Cricket Club Dadar 7:01 pm Match today", 200, 200);
  node("Dad", 200, 100);
  node("Dadi", 600, 150);  // right of the pane
  node("DAD", 200, 400);
  node("Da" + std::string(39, 'x'), 200, 500);
  node("Da" + std::string(38, 'x'), 200, 600);
  EXPECT_EQ(_search_names_uia("da"), (Lines{"Dad", "Cricket Club Dadar", "Da" + std::string(38, 'x')}));
  EXPECT_FALSE(_search_names_uia(std::string("zz")).value_or(Lines{"?"}).size());
}

TEST_F(Window, ContactOptionsComeFromTheTreeOrElseFromTheScreenshot) {
  whatsapp();
  for (const char* n : {"Dad", "Dadi", "Dada Ji", "Daddy", "Dadu", "Chat", "Dadaji", "Dadi Maa"}) node(n, 200, 100);
  // Rows at one height keep the tree's order; "Chat" is junk and goes.
  EXPECT_EQ(whatsapp_contact_options("").value(), (Lines{"Dad", "Dadi", "Dada Ji", "Daddy", "Dadu", "Dadaji"}));
  EXPECT_EQ(chords(), (Lines{"ctrl+f", "ctrl+a", "ctrl+v"}));
  EXPECT_EQ(gem.count(), 0u);
  EXPECT_EQ(whatsapp_contact_options("zz").value(), Lines{});
  EXPECT_EQ(gem.count(), 0u);

  // No WhatsApp window in the tree: the screenshot is read.
  gone();
  gem.push(gemini_text("1. Mom\n2) Dad\n- NONE\n\u2022 mom\n3. Office Team"));
  EXPECT_EQ(whatsapp_contact_options("m").value(), (Lines{"Mom", "Dad", "Office Team"}));
  EXPECT_TRUE(text::contains(gem.requests().back().all_text(), "List the CONTACT or CHAT NAMES"));
  gem.push(gemini_text("a\nb\nc\nd\ne\nf\ng\nh"));
  EXPECT_EQ(whatsapp_contact_options("m").value().size(), 6u);
  no_model();
  EXPECT_EQ(whatsapp_contact_options("m"), std::nullopt);
}

TEST_F(Window, NoWindowNoOptionsAndNothingTyped) {
  EXPECT_EQ(whatsapp_contact_options("ra"), Lines{});
  EXPECT_TRUE(chords().empty());
}

TEST_F(Window, TheOpenChatIsNamedByTheBoxOrTheHeaderOrTheScreenshot) {
  whatsapp();
  node("Type a message to Mom:", 1300, 990, ctl::edit);
  EXPECT_EQ(open_chat_name(), "Mom");
  EXPECT_FALSE(chat_blind());

  gone();
  whatsapp();
  chat_open("Ravi Kumar");
  node("Search", 760, 40);
  EXPECT_EQ(open_chat_name(), "Ravi Kumar");

  gone();
  whatsapp();
  node("Search or start a new chat", 200, 80);
  EXPECT_EQ(open_chat_name(), "");
  EXPECT_FALSE(chat_blind());
  EXPECT_EQ(gem.count(), 0u);

  gone();
  gem.push(gemini_text("  Asha  "));
  EXPECT_EQ(open_chat_name(), "Asha");
  EXPECT_FALSE(chat_blind());
  gem.push(gemini_text("none"));
  EXPECT_EQ(open_chat_name(), "");
  EXPECT_FALSE(chat_blind());
  no_model();
  EXPECT_EQ(open_chat_name(), "");
  EXPECT_TRUE(chat_blind());
}

TEST_F(Window, TheHeaderNeedsItsProfileAnchor) {
  whatsapp();
  node("Mom", 700, 40);
  node("Type a message", 1300, 990, ctl::edit);
  EXPECT_EQ(open_chat_name(), "");
  EXPECT_FALSE(chat_blind());
}

TEST_F(Window, TheWaitGivesUpAtItsTimeAndCountsFailuresAsNotYet) {
  int calls = 0;
  EXPECT_FALSE(_wait_until([&]() -> bool {
    ++calls;
    throw std::runtime_error("unreadable");
  }));
  EXPECT_GT(calls, 10);
  EXPECT_NEAR(clock - 5000, 4.0, 0.13);
  calls = 0;
  EXPECT_FALSE(_wait_until([&] { return ++calls > 0; }, 0));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(_wait_until([&] { return ++calls == 3; }));
}

}  // namespace
}  // namespace whatsapp_pc
