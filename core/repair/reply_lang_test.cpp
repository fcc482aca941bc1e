// The reply language: the spoken rule, the model's tool, the language block and the persona's
// use of the language and the voice.
#include <gtest/gtest.h>

#include <fstream>

#include "core/agent/frame.h"
#include "core/agent/reply_lang.h"
#include "core/repair/repair.h"
#include "core/repair/testing/env.h"
#include "core/speech/persona.h"
#include "core/speech/voices.h"

namespace repair {
namespace {

namespace fs = std::filesystem;

// The answer to a question about Hindi, as opposed to an order to switch. It tells the user which
// words do switch, and nothing is stored when it is given.
constexpr const char* ABILITY =
    "Yes, sir -- I understand Hindi perfectly. Say 'Hindi mein baat karo' (or 'Hinglish mein baat karo') and I will "
    "reply that way; 'English mein baat karo' brings English back.";

class ReplyLanguage : public testing::RepairTest {
 protected:
  // Reads the setting's raw bytes, so the cases check the exact JSON text. A missing file gives a
  // stream that failed to open and so an empty string, which is how a case shows that nothing was
  // stored.
  std::string stored() {
    std::ifstream in(paths::memory("lang.json"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ReplyLanguage, SpokenCommands) {
  struct Case {
    std::string said;
    std::optional<std::string> reply;
    std::string file;  // "" when nothing is stored
  };
  // The last two cases pin the length limit: ten filler words plus "hindi mein bolo" make thirteen
  // and are no command, while nine plus three make twelve and still switch the language.
  const std::vector<Case> cases = {
      {"Vantorix, Hinglish mein baat karo", "Theek hai, ab main Hinglish mein baat karungi!",
       R"({"reply": "hinglish"})"},
      {"angrezi mein bolo", "Sure, sir -- back to English.", R"({"reply": "english"})"},
      {"hindimein bolo", "ठीक है सर, अब मैं हिंदी में बात करूँगी।", R"({"reply": "hindi"})"},
      {"Hindi mein baat kar sakte ho?", ABILITY, ""},
      {"can you speak Hindi", std::nullopt, ""},
      {"speak English", std::nullopt, ""},
      {"one two three four five six seven eight nine ten hindi mein bolo", std::nullopt, ""},
      {"one two three four five six seven eight nine hindi mein bolo", "ठीक है सर, अब मैं हिंदी में बात करूँगी।",
       R"({"reply": "hindi"})"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    // Each case starts without a stored language, or a file left by the case before would be read
    // as this one's. The error code keeps an absent file from throwing.
    fs::remove(paths::memory("lang.json"), ec);
    EXPECT_EQ(_lang_command(c.said), c.reply) << c.said;
    EXPECT_EQ(stored(), c.file) << c.said;
  }
  EXPECT_FALSE(agent::_current.get_bool("tool_ran"));  // the spoken rule marks no tool run
}

TEST_F(ReplyLanguage, TheToolFindsTheLanguageInAnyWording) {
  // The tool takes free wording and refuses nothing here: "urdu" and an empty string both end in
  // English, so a wrong argument still leaves a valid setting.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HINDEE", "hindi"}, {"Hinglish please", "hinglish"}, {"indian", "hindi"}, {"urdu", "english"}, {"", "english"},
  };
  for (const auto& [said, lang] : cases) {
    // Cleared on each pass, because a mark left by the case before would let the check below pass
    // by itself.
    agent::_current.set("tool_ran", false);
    std::string reply = set_reply_language(said);
    EXPECT_EQ(agent::_reply_lang(), lang) << said;
    EXPECT_TRUE(agent::_current.get_bool("tool_ran")) << said;
    if (lang == "english") {
      EXPECT_EQ(reply, "Sure, sir -- back to English.");
    }
  }
}

TEST_F(ReplyLanguage, AMissingFolderIsMadeAndAnUnwritableOneIsSaid) {
  std::error_code ec;
  // The whole folder goes, not just the file, so the save has to create the folder before it can
  // write.
  fs::remove_all(paths::MEMORY_DIR(), ec);
  EXPECT_EQ(set_reply_language("hindi"), "ठीक है सर, अब मैं हिंदी में बात करूँगी।");
  EXPECT_EQ(agent::_reply_lang(), "hindi");  // the missing folder was made again
  fs::remove_all(paths::MEMORY_DIR(), ec);
  // A plain file at the folder's path makes the save fail, since neither the folder nor a file
  // inside it can be created there. The folder has to be removed first, or this stream could not
  // open the path.
  std::ofstream(paths::MEMORY_DIR()) << "a file where the folder should be";
  // The successful save above may have left the mark set. Clearing it makes the check below speak
  // for the failed save alone: a tool that saved nothing must not count as run.
  agent::_current.set("tool_ran", false);
  EXPECT_EQ(set_reply_language("hinglish"), "I could not save that, sir.");
  EXPECT_FALSE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(_lang_command("Hinglish mein baat karo"), "I could not save that, sir.");
  // The data folder is shared by the whole test program and the fixture's set-up only empties it,
  // so the test itself has to swap the file for a real folder again.
  fs::remove(paths::MEMORY_DIR(), ec);
  fs::create_directories(paths::MEMORY_DIR(), ec);
}

TEST_F(ReplyLanguage, TheBlockFollowsTheLanguageAndTheVoice) {
  // The fixture has emptied the memory folder, so this is the block for a user who never chose a
  // language: English, with the order to call the tool when Hindi or Hinglish is asked for.
  EXPECT_EQ(_lang_note(),
            "\n\nREPLY LANGUAGE: English (the user's chosen setting). If the user asks you to speak Hindi or Hinglish, "
            "call set_reply_language -- never just say that you will.");
  // A language the block does not know is treated as English.
  agent::_set_reply_lang("tamil");
  EXPECT_TRUE(_lang_note().starts_with("\n\nREPLY LANGUAGE: English"));
  agent::_set_reply_lang("hinglish");
  EXPECT_NE(_lang_note().find("Your voice is a woman's -- use feminine verb forms."), std::string::npos);
  // The earlier check ran with the default voice, which is a woman's. The choice is asserted
  // because the masculine verb forms expected below depend on it.
  ASSERT_TRUE(voices::choose("prabhat"));
  agent::_set_reply_lang("hindi");
  EXPECT_NE(_lang_note().find("Your voice is a man's -- use masculine Hindi verb forms."), std::string::npos);
}

TEST_F(ReplyLanguage, ThePersonaHearsTheLanguageAndTheVoice) {
  // With the default persona there is no note and the reply passes through unchanged. This is the
  // baseline for the changes below.
  EXPECT_EQ(_persona_note(), "");
  EXPECT_EQ(_flair("Opening YouTube, sir."), "Opening YouTube, sir.");
  ASSERT_TRUE(persona::set_mode("girlfriend"));
  ASSERT_TRUE(voices::choose("prabhat"));
  EXPECT_NE(_persona_note().find("(you are a man)"), std::string::npos);
  // In this mode "sir" must be gone from the reply altogether, not only from its end.
  EXPECT_EQ(_flair("Opening YouTube, sir.").find("sir"), std::string::npos);
}

}  // namespace
}  // namespace repair
