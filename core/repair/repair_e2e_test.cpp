// Repair through the real routes and the real Agent: the work turn's repaired words in the trace,
// a chat turn that sets the reply language, and the early clip's complete-command flag and the
// second ear with Groq's recogniser against its fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/loop/agent.h"
#include "core/agent/frame.h"
#include "core/agent/reply_lang.h"
#include "core/agent/repair_face.h"
#include "core/agent/tables/tools.h"
#include "core/repair/repair.h"
#include "core/repair/testing/env.h"
#include "core/repair/wire.h"
#include "settings/paths.h"
#include "tests/fakes/whisper_fixtures.h"
#include "tests/testing/assistant.h"

namespace repair {
namespace {

namespace fs = std::filesystem;

class RepairEndToEnd : public ::testing::Test, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    // The trace is only written outside the test variable.
    start({.gemini_key = "AIza-repair-e2e-key-000", .test_mode = false});
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(paths::MEMORY_DIR(), ec)) fs::remove_all(e.path(), ec);
    wiring::Registry r;
    wire(r);
  }
  void TearDown() override {
    stop();
    agent::SECOND_EAR_FN = nullptr;
    agent::TOOLS.unbind("set_reply_language");
  }
  json command(const json& body) { return post_command(body); }
  json early(const std::string& wav) { return transcribe(wav, "?spec=1"); }
  // The face the entry installs lasts only for the test.
  seams::Scoped<seams::Repair> repair_face{seams::repair};
};

TEST_F(RepairEndToEnd, AWorkTurnGoesOnWithTheRepairedWords) {
  agent::TOOLS.bind("open_website", [](const json& a) { return "Opening " + a["site"].get<std::string>() + ", sir."; });
  gem.push(fakes::gemini_call("open_website", {{"site", "whatsapp"}}));
  json r = command({{"text", "whats app kholo"}});
  agent::TOOLS.unbind("open_website");
  EXPECT_EQ(r["reply"], "Opening whatsapp, sir.") << r.dump();
  auto lines = trace();
  // Written inside the traced turn, one level deep.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  ### REPAIRED: 'whats app kholo' -> 'whatsapp kholo'"), lines.end())
      << ::testing::PrintToString(lines);
  ASSERT_EQ(gem.count(), 1u);
  EXPECT_NE(gem.requests()[0].all_text().find("whatsapp kholo"), std::string::npos);
}

TEST_F(RepairEndToEnd, AChatTurnSetsTheReplyLanguageWithoutAModel) {
  json r = command({{"text", "Vantorix, Hinglish mein baat karo"}, {"mode", "chat"}});
  EXPECT_EQ(r["reply"], "Theek hai, ab main Hinglish mein baat karungi!") << r.dump();
  std::ifstream in(paths::memory("lang.json"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"reply": "hinglish"})");
  EXPECT_EQ(gem.count(), 0u);
  // The model's tool is the real one once the entry has run.
  agent::_current.set("tool_ran", false);
  EXPECT_EQ(agent::TOOLS.call("set_reply_language", {{"language", "urdu"}}), "Sure, sir -- back to English.");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(agent::_reply_lang(), "english");
}

TEST_F(RepairEndToEnd, AnEarlyClipIsFinalOnlyWhenItIsAWholeCommand) {
  env("GROQ_API_KEY", "gsk_repair_e2e_key_000000");
  std::string wav = fakes::wav_of(9000);
  groq.push(fakes::Reply::of(fakes::whisper_reply("Haan ji.")));
  EXPECT_EQ(early(wav), json({{"text", "Haan ji."}, {"final", true}}));
  groq.push(fakes::Reply::of(fakes::whisper_reply("second one")));
  EXPECT_EQ(early(wav), json({{"text", "second one"}, {"final", false}}));
}

TEST_F(RepairEndToEnd, TheSecondEarHearsMessagesAgain) {
  env("GROQ_API_KEY", "gsk_repair_e2e_key_000000");
  std::string wav = fakes::wav_of(9000);
  std::vector<std::string> asked;
  agent::SECOND_EAR_FN = [&](const std::string&, const std::vector<std::string>&) {
    asked.push_back("asked");
    return std::string("\"Send hi to mummy.\"");
  };
  groq.push(fakes::Reply::of(fakes::whisper_reply("send hi to mumy")));
  EXPECT_EQ(early(wav)["text"], "Send hi to mummy");
  groq.push(fakes::Reply::of(fakes::whisper_reply("open youtube")));
  EXPECT_EQ(early(wav), json({{"text", "open youtube"}, {"final", true}}));
  EXPECT_EQ(asked.size(), 1u);  // opening needs no second listening
}

}  // namespace
}  // namespace repair
