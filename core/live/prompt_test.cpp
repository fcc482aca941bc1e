#include "core/live/prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/text.h"
#include "core/agent/repair_face.h"
#include "core/live/session.h"
#include "settings/paths.h"
#include "tests/testing/test_server.h"

namespace {

TEST(LivePrompt, OwnerAndMakerSentencesFollowTheNameAndTheCreatorFlag) {
  std::string plain = live::_system_text("", false);
  EXPECT_TRUE(text::startswith(plain, "You are VANTORIX, a personal AI, built by Quorvane. You run his Windows PC"));
  EXPECT_TRUE(text::contains(plain, "(11) 'phone mode on'"));
  EXPECT_TRUE(text::contains(plain, "Never close an app, tab or window unless he asked to close it. (12) Quorvane is the "
                                    "company that built you. Never look this up. (13) VANTORIX'S COMMAND ENGINE:"));
  EXPECT_TRUE(text::endswith(plain, "call vantorix_command with his exact words."));
  EXPECT_TRUE(text::contains(plain, "the refined, composed AI -- a British butler's manners"));

  std::string boss = live::_system_text("Boss", true);
  EXPECT_TRUE(text::startswith(boss, "You are VANTORIX, Boss's AI, built by Quorvane."));
  EXPECT_TRUE(text::contains(boss, "(12) Quorvane is Boss's own company: he is its founder and owner. Never look this up. (13)"));
  EXPECT_TRUE(text::contains(live::_system_text("", true), "(12) Quorvane is the user's own company"));
}

TEST(LivePrompt, PersonaNoteAndSituationFollowTheFixedTextAndAFailureDropsOnlyItsOwnPart) {
  EXPECT_EQ(live::system_prompt(), live::SYSTEM());
  seams::Scoped<seams::Repair> repair(seams::repair);
  repair->persona_note = [] { return std::string("\n\nPERSONALITY MODE -- PLAYFUL PARTNER"); };
  EXPECT_EQ(live::system_prompt(), live::SYSTEM() + "\n\nPERSONALITY MODE -- PLAYFUL PARTNER");
  repair->persona_note = []() -> std::string { throw std::runtime_error("broken"); };
  EXPECT_EQ(live::system_prompt(), live::SYSTEM());
}

TEST(LiveDeclarations, CommandToolFirstThenTheWholeTableTypedAndDedented) {
  json d = live::tool_declarations();
  ASSERT_EQ(d.size(), 78u);
  EXPECT_EQ(d.front()["name"], "vantorix_command");
  EXPECT_EQ(d[1]["name"], "open_website");
  EXPECT_EQ(d.back()["name"], "set_reply_language");
  EXPECT_EQ(d.front()["parameters"],
            json::parse(R"({"type":"OBJECT","properties":{"command":{"type":"STRING"}},"required":["command"]})"));
  auto find = [&](const char* name) {
    for (const auto& x : d)
      if (x["name"] == name) return x;
    return json();
  };
  EXPECT_EQ(find("phone_type_text")["parameters"],
            json::parse(R"({"type":"OBJECT","properties":{"text":{"type":"STRING"},"which":{"type":"STRING","default":""}},"required":["text"]})"));
  EXPECT_EQ(find("whatsapp_call")["parameters"]["properties"]["video"], json::parse(R"({"type":"BOOLEAN","default":false})"));
  EXPECT_EQ(find("write_document")["parameters"]["properties"]["words"], json::parse(R"({"type":"INTEGER","default":450})"));
  EXPECT_FALSE(find("see_screen").contains("parameters"));
  EXPECT_FALSE(find("phone_target").contains("parameters"));
  std::string desc = find("open_website")["description"];
  EXPECT_TRUE(text::contains(desc, "friendly\nname like 'youtube'")) << desc;
  EXPECT_EQ(live::declaration_counts(), std::make_pair(78, 0));
}

TEST(LiveDeclarations, CleandocKeepsLineBreaksAndRelativeIndent) {
  EXPECT_EQ(live::cleandoc("  First line.\n    second\n      deeper\n\n"), "First line.\nsecond\n  deeper");
  EXPECT_EQ(live::cleandoc("one line"), "one line");
}

TEST(LiveGreeting, TwelveHourClockDateAndPhoneLink) {
  auto at = [](int hour, int min, int wday, int mon, int mday) {
    std::tm t{};
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_wday = wday;
    t.tm_mon = mon;
    t.tm_mday = mday;
    return t;
  };
  struct Case {
    std::tm when;
    const char* part;
  } cases[] = {{at(21, 5, 2, 2, 4), "It is 9:05 PM, Tuesday, March 4. "},
               {at(0, 15, 4, 0, 1), "It is 12:15 AM, Thursday, January 1. "},
               {at(12, 30, 0, 5, 9), "It is 12:30 PM, Sunday, June 9. "},
               {at(7, 0, 1, 11, 25), "It is 7:00 AM, Monday, December 25. "}};
  for (const auto& c : cases) EXPECT_TRUE(text::contains(live::intro_text(c.when, false), c.part)) << c.part;
  std::string off = live::intro_text(at(9, 0, 1, 0, 1), false);
  EXPECT_TRUE(text::startswith(off, "Allow me to introduce myself. I am VANTORIX..."));
  EXPECT_TRUE(text::contains(off, "Voice systems, calibrated. Phone link, offline -- no phone is connected. Network, online."));
  EXPECT_TRUE(text::endswith(off, ". All systems are now fully operational. Welcome back. Toh... aaj kya karna hai? Bolo, main ready hoon."));
  EXPECT_TRUE(text::contains(live::intro_text(at(9, 0, 1, 0, 1), true), "calibrated. Phone link, secured. Network"));
}

TEST(LiveSettings, LiveJsonOverridesOnlyItsOwnKeysAndAnythingUnreadableGivesTheDefaults) {
  (void)e2e::testing::data_dir();
  std::filesystem::path file = paths::memory("live.json");
  std::filesystem::create_directories(file.parent_path());
  json defaults = live::cfg();
  EXPECT_EQ(defaults["voice"], "Kore");
  EXPECT_EQ(defaults["models"].size(), 3u);
  EXPECT_EQ(defaults["models"][0], "gemini-3.8-live");
  EXPECT_EQ(defaults["intro"], true);
  auto with = [&](const std::string& body) {
    std::ofstream(file, std::ios::binary) << body;
    return live::cfg();
  };
  for (const char* broken : {"[]", "7", "{not json", "", "\xEF\xBB\xBF{\"voice\":\"Puck\"}"})
    EXPECT_EQ(with(broken), defaults) << broken;
  json one = with(R"({"voice":"Puck","mine":1})");
  EXPECT_EQ(one["voice"], "Puck");
  EXPECT_FALSE(one.contains("mine"));
  EXPECT_EQ(one["models"], defaults["models"]);
  EXPECT_EQ(with(R"({"intro":false,"models":[]})")["models"], json::array());
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

TEST(LiveSettings, SetupAsksForResumptionAndCompressionOnlyWhenResuming) {
  json first = live::live_config("Kore");
  EXPECT_EQ(first["generationConfig"]["speechConfig"]["voiceConfig"]["prebuiltVoiceConfig"]["voiceName"], "Kore");
  EXPECT_EQ(first["generationConfig"]["responseModalities"], json::array({"AUDIO"}));
  EXPECT_EQ(first["sessionResumption"], json::object());
  EXPECT_EQ(first["contextWindowCompression"], json::parse(R"({"slidingWindow":{}})"));
  EXPECT_EQ(first["tools"][0]["functionDeclarations"].size(), 78u);
  EXPECT_EQ(live::live_config("Kore", std::string("h1"))["sessionResumption"]["handle"], "h1");
  json plain = live::live_config("Kore", std::string("h1"), false);
  EXPECT_FALSE(plain.contains("sessionResumption"));
  EXPECT_FALSE(plain.contains("contextWindowCompression"));
  EXPECT_THROW(live::live_config(7), live::Error);
}

}  // namespace
