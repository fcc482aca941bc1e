#include "core/loop/agent.h"

#include <gtest/gtest.h>

namespace {

TEST(AgentMemory, EchoMemoryOfSpokenTexts) {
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

TEST(AgentMemory, WorkHistoryAndTurns) {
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

}  // namespace
