// Messages inside a messenger: the offer of people found, finishing in an open chat, and the
// phone-mode rule trying its splits one after another on the fake phone.
#include <gtest/gtest.h>

#include "core/agent/neighbours.h"
#include "core/skills/chat_apps/testing/screens.h"

namespace chat_apps {
namespace {

using namespace chat_apps::testing;

TEST(OfferPeople, QuestionAndOfferRecord) {
  agent::set_choices(nullptr);
  agent::NOW_FN = [] { return 5000.0; };
  EXPECT_EQ(_offer_people("instagram", {"Karan Mehta"}, "hi"), "Did you mean Karan Mehta on Instagram, sir? Say yes or no.");
  agent::ChoicePending p = agent::choices()->pending();
  EXPECT_EQ(p.kind, "appchat");
  EXPECT_EQ(p.labels, nlohmann::ordered_json::array({"Karan Mehta"}));
  EXPECT_EQ(p.data, nlohmann::ordered_json::parse(R"([["instagram", "Karan Mehta", "hi"]])"));
  EXPECT_DOUBLE_EQ(p.at, 5000.0);

  EXPECT_EQ(_offer_people("linkedin", {"A", "B"}, ""), "Which one on Linkedin, sir? 1) A   2) B   -- say the number.");
  EXPECT_EQ(agent::choices()->pending().data, nlohmann::ordered_json::parse(R"([["linkedin","A",""],["linkedin","B",""]])"));

  // Six names: five offered, and a pick of 6 finds nothing.
  _offer_people("telegram", {"n1", "n2", "n3", "n4", "n5", "n6"}, "yo");
  EXPECT_EQ(agent::choices()->pending().labels.size(), 5u);
  EXPECT_FALSE(agent::choices()->take(6));
  EXPECT_EQ(agent::choices()->take(5)->item, nlohmann::ordered_json::parse(R"(["telegram","n5","yo"])"));
  agent::set_choices(nullptr);
  agent::NOW_FN = nullptr;
}

class Messages : public ChatAppTest {
 protected:
  // What was typed on S1, in order.
  Lines typed() const {
    Lines out;
    for (const std::string& l : sent())
      if (text::startswith(l, "shell input text ")) out.push_back(l.substr(17));
    return out;
  }
};

TEST_F(Messages, AnOpenChatWithNoMessageIsOnlyReported) {
  for (std::string message : {"", "   "}) {
    agent::_last_contact.reset();
    EXPECT_EQ(_phone_finish_app_message("instagram", "Karan", message), "Karan's chat is open on Instagram on your phone, sir.");
    EXPECT_EQ(agent::_last_contact.get_str("name"), "Karan");
  }
  EXPECT_TRUE(sent().empty());
}

TEST_F(Messages, TheRuleTriesTheTwoWordNameFirstThenTheOne) {
  // Only "Meera" is in the list: "meera joshi" fails after one search, "meera" opens with the
  // rest of the words as the message.
  front(INSTA);
  screen_in("", inbox({"Meera"}));
  step(row_tap(0), "", "chat");
  screen_in("chat", chat_with("Meera"));
  rest_ok();
  agent::_current.set("text", "instagram pe message to meera joshi hello bhai");
  std::optional<std::string> r = _phone_app_message("instagram pe message to meera joshi hello bhai");
  ASSERT_TRUE(r);
  EXPECT_EQ(typed().front(), "'meera%sjoshi'");  // the first split's search
  EXPECT_EQ(typed().back(), "'joshi%shello'");   // the message, into Meera's chat
  EXPECT_EQ(agent::_last_contact.get_str("name"), "Meera");
}

TEST_F(Messages, CandidatesOfferedStopTheRule) {
  front(INSTA);
  screen_in("", inbox({"Meera Joshi Rao", "Meera Joshi"}));
  rest_ok();
  std::optional<std::string> r = _phone_app_message("instagram pe message to meera joshi hello");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "Which one on Instagram, sir? 1) Meera Joshi   2) Meera Joshi Rao   -- say the number.");
  EXPECT_EQ(offer().data[0], nlohmann::ordered_json::parse(R"(["instagram","Meera Joshi","hello"])"));
}

TEST_F(Messages, EveryCandidateFailingSpeaksTheFirstReason) {
  front(INSTA);
  screen_in("", dump(INSTA, {{"Home", "", "TextView", 0, 2260, 216, 2400}}));
  rest_ok();
  EXPECT_EQ(_phone_app_message("instagram pe message to meera joshi hello"),
            "I could not find meera joshi in Instagram on your phone, sir. Open the chat list there and say the name "
            "again.");
}

TEST_F(Messages, NotTheRulesTurn) {
  agent::_current.set("question", true);
  EXPECT_EQ(_phone_app_message("send hi to Karan on instagram"), std::nullopt);
  agent::_current.set("question", false);
  EXPECT_EQ(_phone_app_message("open karan chat on instagram"), std::nullopt);
  EXPECT_TRUE(sent().empty());
}

TEST_F(Messages, OpenChatPicksTheMessenger) {
  front(INSTA);
  screen_in("", inbox({"Karan"}));
  step(row_tap(0), "", "chat");
  screen_in("chat", chat_with("Karan"));
  rest_ok();
  // No app given: the one the utterance names.
  agent::_current.set("text", "insta pe karan ki chat kholo");
  EXPECT_EQ(_phone_open_chat("karan"), "Karan's chat is open on Instagram on your phone, sir.");

  // WhatsApp, by name or by default, never reaches the in-app search.
  for (std::string app : {"WA", "WhatsApp"}) {
    adb.clear_log();
    agent::_current.set("text", "karan ki chat kholo");
    EXPECT_EQ(_phone_open_chat("karan", app).find("Instagram"), std::string::npos);
    for (const std::string& l : sent()) EXPECT_EQ(l.find("instagram"), std::string::npos) << l;
  }
}

TEST_F(Messages, APickFromTheOfferIsSearchedExactly) {
  front(INSTA);
  screen_in("", inbox({"Meera Joshi", "Meera Jain"}));
  step(row_tap(1), "", "chat");
  screen_in("chat", chat_with("Meera Jain"));
  rest_ok();
  EXPECT_EQ(_phone_message_in_app("instagram", "Meera Jain", "", true),
            "Meera Jain's chat is open on Instagram on your phone, sir.");
}

}  // namespace
}  // namespace chat_apps
