// In-app message and chat commands, as the user says them.
#include <gtest/gtest.h>

#include "core/agent/neighbours.h"
#include "core/skills/chat_apps/chat_apps.h"

namespace chat_apps {
namespace {

using Parse = std::optional<std::pair<std::string, Candidates>>;

TEST(ParseAppMessage, Utterances) {
  struct Case {
    std::string said;
    Parse want;
  } cases[] = {
      {"send hi to Karan on instagram", {{"instagram", {{"Karan", "hi"}}}}},
      {"instagram pe message to meera joshi hello bhai",
       {{"instagram", {{"meera joshi", "hello"}, {"meera", "joshi hello"}}}}},
      {"open instagram and send a message to Arjun Verma good morning please",
       {{"instagram", {{"Arjun Verma", "good morning"}, {"Arjun", "Verma good morning"}}}}},
      {"telegram me text to Amit see you", {{"telegram", {{"Amit see", "you"}, {"Amit", "see you"}}}}},
      {"message on instagram to Tarun Mehta ji", {{"instagram", {{"Tarun", "Mehta"}}}}},
      {"on insta send good night to Nisha", {{"instagram", {{"Nisha", "good night"}}}}},
      {"send talk to you later to Karan on telegram", {{"telegram", {{"you later to Karan", "talk"}}}}},
      {"msg karan on snapchat hello", {{"snapchat", {{"karan", "hello"}}}}},
      {"vantorix send hi to Karan on instagram", {{"instagram", {{"Karan", "hi"}}}}},
      // Not this parser's.
      {"instagram pe good night bolo to Nisha", std::nullopt},  // no "send", no "ko" form
      {"message karan on snapchat hello", std::nullopt},       // "message" goes with the lead-in
      {"send to karan on instagram", std::nullopt},
      {"send hi to karan on whatsapp", std::nullopt},
      {"open instagram", std::nullopt},
      {"open karan chat on instagram", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(_parse_app_message(c.said), c.want) << c.said;
}

TEST(ParseAppMessage, TheSendGrammarAfterTheAppAndOpenWords) {
  // The message-before-verb shape needs a person the book knows.
  agent::set_contacts(std::make_shared<agent::BookInMemory>(std::vector<std::string>{"Kavya"}));
  EXPECT_EQ(_parse_app_message("instagram kholo aur Kavya ko hi bhejo"), (Parse{{"instagram", {{"Kavya", "hi"}}}}));
  agent::set_contacts(nullptr);
  EXPECT_EQ(_parse_app_message("instagram kholo aur Kavya ko hi bhejo"), std::nullopt);
}

TEST(ParseAppMessage, ANameAndSendVerbsWithoutAMessage) {
  auto got = _parse_app_message("telegram pe Rohan ko message bhejo");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, "telegram");
  ASSERT_EQ(got->second.size(), 1u);
  EXPECT_EQ(got->second[0].first, "Rohan");
}

TEST(Cands, SplitsAfterOneAndTwoWords) {
  EXPECT_EQ(_cands("  a b c d please plz "), (Candidates{{"a b", "c d"}, {"a", "b c d"}}));
  EXPECT_EQ(_cands("a b"), (Candidates{{"a", "b"}}));
  EXPECT_TRUE(_cands("a bhai").empty());
  EXPECT_TRUE(_cands("").empty());
}

TEST(ParseAppChat, Utterances) {
  using Chat = std::optional<std::pair<std::string, std::string>>;
  struct Case {
    std::string said;
    Chat want;
  } cases[] = {
      {"open karan chat on instagram", {{"instagram", "karan"}}},
      {"instagram pe karan ki chat kholo", {{"instagram", "karan"}}},
      {"show my conversation with Anjali Verma on messenger", {{"messenger", "Anjali Verma"}}},
      {"in instagram app open chat with Sameer", {{"instagram", "Sameer"}}},
      {"snapchat pe dm Mohan", {{"snapchat", "Mohan"}}},
      {"open instagram chats", std::nullopt},
      {"insta pe meri chat kholo", std::nullopt},
      {"instagram pe new chat", std::nullopt},
      {"telegram pe inbox dikhao", std::nullopt},
      {"open chat of a very long name person number one here on telegram", std::nullopt},
      {"open karan chat on whatsapp", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(_parse_app_chat(c.said), c.want) << c.said;
}

}  // namespace
}  // namespace chat_apps
