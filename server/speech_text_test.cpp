// The pure helpers of the conversation and setup routes.
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "server/speech_routes.h"

using server::_plain;
using server::_short_speak;

namespace {

std::string sentence(size_t len) {  // `len` characters ending in ". "-able full stop
  return std::string(len - 1, 'a') + ".";
}

}  // namespace

TEST(SpokenReply, PlainRemovesMarkupAndEmoji) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"**Done**, sir \xF0\x9F\x98\x80", "Done, sir"},
      {"Open `notepad` now", "Open notepad now"},
      {"## Title\nbody", "Title\nbody"},
      {"2 * 3 is 6", "2 * 3 is 6"},
      {"snake_case and *stars*", "snakecase and stars"},
      {"* bullet\n* next", "* bullet\n* next"},
      {"**a\nb**", "a\nb"},  // a bold span does not cross a line: the stars go one by one
      {"a \t  b", "a b"},
      {"\xE2\x9C\x85\xEF\xB8\x8F\xE2\x80\x8D", ""},
      {"  \n hi \n ", "hi"},
      {"Opening YouTube, sir.", "Opening YouTube, sir."},
      {" two  blanks ", "two blanks"},
      {"C# or x_", "C or x"},
  };
  for (const auto& c : cases) EXPECT_EQ(_plain(c.in), c.out) << c.in;
}

TEST(SpokenReply, NumberedListsAreCutToTheirLeadIn) {
  EXPECT_EQ(_short_speak("I found these: 1) Ravi 2) Ravi Kumar 3) Ravindra. Which one?", "work"),
            "I found these: Say the number.");
  EXPECT_EQ(_short_speak("1) Ravi 2) Ravi Kumar 3) Ravindra", "chat"), "Options are up -- say the number.");
  // Two items are no list.
  EXPECT_EQ(_short_speak("Pick 1) this or 2) that.", "work"), "Pick 1) this or 2) that.");
  // The list's 1 is never the end of a longer number or part of a decimal.
  EXPECT_EQ(_short_speak("Version 1.5 and 11) notes: 1) a 2) b 3) c", "work"), "Version 1.5 and 11) notes: Say the number.");
  EXPECT_EQ(_short_speak("Rs 21. then 1. first 2. second 3. third", "work"), "Rs 21. then Say the number.");
}

TEST(SpokenReply, LongRepliesKeepWholeSentencesUpToTheLimit) {
  std::string a = sentence(150), b = sentence(70), c = sentence(5);
  std::string two = _short_speak(a + " " + b, "work");
  EXPECT_EQ(text::len(two), 221u);  // the joining space is not counted
  EXPECT_EQ(_short_speak(a + " " + b + " " + c, "work"), a + " " + b);
  // Stops at the first sentence that does not fit; a later short one is not tried.
  EXPECT_EQ(_short_speak(a + " " + sentence(100) + " " + c, "work"), a);
  std::string one(300, 'x');
  EXPECT_EQ(_short_speak(one, "work"), one);
  // Chat mode allows 700; "Chat" is work mode.
  std::string chatty = sentence(300) + " " + sentence(300);
  EXPECT_EQ(_short_speak(chatty, "chat"), chatty);
  EXPECT_EQ(_short_speak(chatty, "Chat"), sentence(300));
  // The danda ends a sentence too.
  std::string hindi = std::string(200, 'k') + "। " + std::string(30, 'g');
  EXPECT_EQ(_short_speak(hindi, "work"), std::string(200, 'k') + "।");
}

TEST(SetupHelpers, KeyTailShowsOnlyTheLastFourOfLongEnoughKeys) {
  EXPECT_EQ(server::_key_tail("abcdefgh"), "...efgh");
  EXPECT_EQ(server::_key_tail("abcdefg"), "");
  EXPECT_EQ(server::_key_tail(std::nullopt), "");
  EXPECT_EQ(server::_key_tail("ключ-ключ"), "...ключ");
}

TEST(SetupHelpers, KeyTestMessageTables) {
  using V = server::KeyVerdict;
  EXPECT_EQ(server::_gemini_verdict("ClientError: 429 RESOURCE_EXHAUSTED. {}"),
            V(true, "Gemini key works (its free quota is busy right now)."));
  EXPECT_EQ(server::_gemini_verdict("ClientError: 400 INVALID_ARGUMENT. API key not valid"),
            V(false, "Google rejected this key. Copy it again from AI Studio."));
  for (const char* d : {"ConnectError: no route", "ReadTimeout: Timed Out", "OSError: getaddrinfo failed",
                        "RemoteProtocolError: Connection reset"})
    EXPECT_EQ(server::_gemini_verdict(d), V(false, "Could not reach Google. Check the internet and try again.")) << d;

  EXPECT_EQ(server::_groq_status_verdict(200), V(true, "Groq key works."));
  EXPECT_EQ(server::_groq_status_verdict(401).second, "Groq rejected this key. Copy it again from the Groq console.");
  EXPECT_FALSE(server::_groq_status_verdict(403).first);
  EXPECT_EQ(server::_groq_status_verdict(429), V(true, "Groq key works (rate limit busy right now)."));
  EXPECT_EQ(server::_groq_status_verdict(500), V(false, "Groq answered 500 -- try again."));
  EXPECT_EQ(server::_groq_failure_verdict(true).second,
            "Could not verify Groq's security certificate. Check this PC's date and time, then try again.");
  EXPECT_EQ(server::_groq_failure_verdict(false).second, "Could not reach Groq. Check the internet and try again.");
}
