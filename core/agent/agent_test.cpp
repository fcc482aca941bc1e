#include "core/agent/agent.h"

#include <gtest/gtest.h>

namespace {

TEST(AgentStandIn, EchoMemoryOfSpokenTexts) {
  agent::Agent a;
  a.record_spoken("Opening WhatsApp on your phone, sir.");
  a.record_spoken("ok");  // one word: not remembered
  struct Case { const char* heard; bool echo; };
  for (const Case& c : std::initializer_list<Case>{
           {"opening whatsapp on your phone", true},
           {"WhatsApp phone sir", true},
           {"open youtube on the laptop", false},
           {"ok", false},
           {"ok ok", false},
       })
    EXPECT_EQ(a.is_echo(c.heard), c.echo) << c.heard;
  // Only the last 8 spoken texts are kept.
  for (int i = 0; i < 8; ++i) a.record_spoken("filler text number " + std::to_string(i));
  EXPECT_FALSE(a.is_echo("opening whatsapp on your phone"));
}

TEST(AgentStandIn, WorkHistoryAndTurns) {
  agent::Agent a;
  for (int i = 0; i < 12; ++i) a.remember_work("say " + std::to_string(i), "reply " + std::to_string(i));
  auto work = a.work();
  ASSERT_EQ(work.size(), 10u);
  EXPECT_EQ(work.front().first, "say 2");
  auto turns = a.work_turns("now");
  ASSERT_EQ(turns.size(), 21u);
  EXPECT_EQ(turns[0]["role"], "user");
  EXPECT_EQ(turns[1]["parts"][0]["text"], "reply 2");
  EXPECT_EQ(turns.back()["parts"][0]["text"], "now");
}

TEST(AgentStandIn, StopAndOfflineAnswers) {
  agent::Agent a;
  EXPECT_EQ(a.stop(), "Stopped, sir.");
  EXPECT_TRUE(a.stop_requested());
  std::string reply = a.do_("open notepad");
  EXPECT_FALSE(a.stop_requested());
  if (!a.ready()) {
    EXPECT_EQ(a.error(), "no_key");
    EXPECT_EQ(reply, "Assistant offline: no_key");
    EXPECT_EQ(a.chat("hello"), "Assistant offline: no_key");
  }
  EXPECT_EQ(a.last_stt(), "?");
}

}  // namespace
