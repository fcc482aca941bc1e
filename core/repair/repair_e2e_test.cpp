// Repair through the real routes and the real Agent: the work turn's repaired words in the trace,
// a chat turn that sets the reply language, and the early clip's complete-command flag and the
// second ear with Groq's recogniser against its fake.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "base/testing/temp_dir.h"
#include "core/agent/agent.h"
#include "core/agent/complete_command.h"
#include "core/agent/frame.h"
#include "core/agent/loop_neighbours.h"
#include "core/agent/neighbours.h"
#include "core/agent/reply_lang.h"
#include "core/agent/router_neighbours.h"
#include "core/agent/tables/tools.h"
#include "core/brains/brain_groq.h"
#include "core/repair/repair.h"
#include "core/repair/testing/env.h"
#include "core/repair/wire.h"
#include "settings/config.h"
#include "settings/paths.h"
#include "tests/fakes/fake_gemini.h"
#include "tests/fakes/script_http.h"
#include "tests/fakes/whisper_fixtures.h"
#include "tests/testing/test_server.h"

namespace repair {
namespace {

namespace fs = std::filesystem;
using base::testing::ScopedEnv;
using e2e::testing::TestServer;

class RepairEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::remove(paths::data("trace.log"), ec);
    for (const auto& e : fs::directory_iterator(paths::MEMORY_DIR(), ec)) fs::remove_all(e.path(), ec);
    // The trace is only written outside the test variable.
    for (const char* name : {"VANTORIX_TEST", "GEMINI_API_KEY_BACKUP", "GEMINI_API_KEYS", "GROQ_KEY", "AZURE_ENDPOINT", "AZURE_KEY",
                             "BEDROCK_TOKEN", "AWS_BEARER_TOKEN_BEDROCK", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
                             "GROQ_API_KEY"})
      env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    env("GEMINI_API_KEY", "AIza-repair-e2e-key-000");
    env("GEMINI_BASE_URL", gem.base());
    env("GROQ_BASE_URL", groq.base());
    agent::NET_PROBE_FN = [] { return true; };
    agent::_set_net_verdict({true, 0.0});
    brain_groq::_set_unsure(std::nullopt);
    wiring::Registry r;
    wire(r);
  }
  void TearDown() override {
    server_.reset();
    agent::NET_PROBE_FN = nullptr;
    agent::SECOND_EAR_FN = nullptr;
    for (auto* h : {&agent::_repair_heard, &agent::_flair}) h->set(nullptr);
    agent::_lang_note.set(nullptr);
    agent::_persona_note.set(nullptr);
    agent::_lang_command.set(nullptr);
    agent::_live_vocab.set(nullptr);
    agent::_gemini_stt_prompt.set(nullptr);
    agent::_wants_second_ear.set(nullptr);
    agent::_clean_second.set(nullptr);
    agent::_second_fits.set(nullptr);
    agent::_complete_command.set(nullptr);
    agent::_all_gibberish.set(nullptr);
    agent::_scroll_direction.set(nullptr);
    agent::set_contact_used(nullptr);
    agent::set_name_token(nullptr);
    agent::TOOLS.unbind("set_reply_language");
    while (!env_.empty()) env_.pop_back();
    config::_reset_for_tests(program_.path().string());
  }
  void env(const std::string& name, const std::string& value) {
    env_.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  TestServer& srv() {
    if (!server_) {
      config::_reset_for_tests(program_.path().string());
      server_ = std::make_unique<TestServer>();
    }
    return *server_;
  }
  json command(const json& body) { return srv().post("/api/command", body.dump()).json(); }
  json early(const std::string& wav) {
    return srv().request("POST", "/api/transcribe?spec=1", wav, {{"Content-Type", "application/octet-stream"}}).json();
  }
  std::vector<std::string> trace() {
    std::vector<std::string> out;
    std::ifstream in(paths::data("trace.log"));
    for (std::string line; std::getline(in, line);) out.push_back(line.size() >= 9 ? line.substr(9) : line);
    return out;
  }

  fakes::FakeGemini gem;
  fakes::ScriptedHttp groq;

 private:
  base::testing::TempDir program_;
  std::deque<std::unique_ptr<ScopedEnv>> env_;
  std::unique_ptr<TestServer> server_;
};

TEST_F(RepairEndToEnd, AWorkTurnGoesOnWithTheRepairedWords) {
  agent::TOOLS.bind("open_website", [](const json& a) { return "Opening " + a["site"].get<std::string>() + ", sir."; });
  gem.push(fakes::gemini_call("open_website", {{"site", "whatsapp"}}));
  json r = command({{"text", "whats app kholo"}});
  agent::TOOLS.unbind("open_website");
  EXPECT_EQ(r["reply"], "Opening whatsapp, sir.") << r.dump();
  auto lines = trace();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "### REPAIRED: 'whats app kholo' -> 'whatsapp kholo'"), lines.end())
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
