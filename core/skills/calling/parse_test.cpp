#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/pyprint.h"
#include "core/agent/calling_face.h"
#include "core/agent/wiring.h"
#include "core/skills/calling/calling.h"
#include "core/skills/calling/wire.h"

namespace {

using Maybe = std::optional<std::string>;

TEST(VideoCallParse, NamesAndKinds) {
  struct Case {
    const char* said;
    Maybe who, kind;
  };
  const Case cases[] = {
      {"papa ko video call karo", "papa", "video"},
      {"papa se video call karo", "papa", "video"},
      {"papa ko whatsapp call kar do na", "papa", "voice"},
      {"video call to papa", "papa", "video"},
      {"please video call mummy ji", "mummy", "video"},
      {"whatsapp call papa", "papa", "voice"},
      {"wa call papa", "papa", "voice"},
      {"audio call papa please", "papa", "voice"},
      {"open whatsapp video call my brother", "brother", "video"},
      {"whatsapp pe video call karo mummy ko", "mummy", "video"},
      {"Tanvi ko videocall lagao", "Tanvi", "video"},
      {"video call history dikhao", {}, {}},
      {"missed video call", {}, {}},
      {"papa ko call karo", {}, {}},
      {"whatsapp call", {}, {}},
      {"video call whatsapp", {}, {}},
      {"video call phone", {}, {}},
      {"video call abcdefghij abcdefghij abcdefgh", "abcdefghij abcdefghij abcdefgh", "video"},  // 30
      {"video call abcdefghij abcdefghij abcdefghi", {}, {}},                                  // 31
  };
  for (const Case& c : cases) {
    auto [who, kind] = calling::_parse_video_call(c.said);
    EXPECT_EQ(who, c.who) << c.said;
    EXPECT_EQ(kind, c.kind) << c.said;
  }
}

TEST(AiCallParse, PersonAndGoal) {
  using Got = std::optional<std::pair<std::string, std::string>>;
  const std::pair<const char*, Got> cases[] = {
      {"papa ko call karke pooch kal aa rahe ho kya", std::pair{"papa", "pooch kal aa rahe ho kya"}},
      {"ai se papa ko call karke bata do main late aaunga", std::pair{"papa", "bata do main late aaunga"}},
      {"papa ko fon kr ke bol do", std::pair{"papa", "bol do"}},
      {"papa ko phone karo aur pooch lo", std::pair{"papa", "pooch lo"}},
      {"call papa and ask if the parcel came", std::pair{"papa", "ask if the parcel came"}},
      {"call papa and ask.", std::pair{"papa", "ask"}},
      {"Vantorix please call Dr. Mehta and confirm the appointment", std::pair{"Dr. Mehta", "confirm the appointment"}},
      {"papa ko video call karke pooch", std::nullopt},
      {"mummy ko whatsapp pe call karke bata do", std::nullopt},
      {"call me and tell me the time", std::nullopt},
      {"papa ko call karo", std::nullopt},
      {"call papa and find out", std::nullopt},
      {"call papa, and ask about dinner.", std::nullopt},
      {"call abcdefghij abcdefghij abcdefghij and ask", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [said, want] : cases) EXPECT_EQ(calling::_parse_ai_call(said), want) << said;
}

TEST(CallingWiring, ProbesPrintAsTheSelfTestShowsThem) {
  seams::Scoped<seams::Calling> face(seams::calling);
  agent::ToolTable tools;
  wiring::Registry r(tools);
  calling::wire(r);
  auto video = r.probe_fn("core.agent", "_parse_video_call");
  auto ai = r.probe_fn("core.agent", "_parse_ai_call");
  ASSERT_TRUE(video && ai);
  EXPECT_EQ(pyprint::repr(video({pyprint::Value("tavish ko video call kar")})), "('tavish', 'video')");
  EXPECT_EQ(pyprint::repr(video({pyprint::Value("hello")})), "(None, None)");
  EXPECT_EQ(pyprint::repr(ai({pyprint::Value("tavish ko call karke pooch ki kal aa raha hai kya")})),
            "('tavish', 'pooch ki kal aa raha hai kya')");
  EXPECT_EQ(pyprint::repr(ai({pyprint::Value("hello")})), "None");
  // The router reads the video-call parser through the face.
  EXPECT_EQ(seams::calling->parse_video_call("papa ko video call karo").first, "papa");
}

}  // namespace
