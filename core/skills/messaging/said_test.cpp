#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/contacts/testing/book_fixture.h"
#include "core/skills/messaging/internal.h"
#include "core/skills/messaging/messaging.h"

namespace {

using messaging::_from_user;
using messaging::_from_user_core;
using messaging::_name_from_user;
using messaging::_name_from_user_core;
using messaging::_wrong_name_reply;

class Said : public contacts::testing::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    agent::_current.reset();
    agent::_last_contact.reset();
    messaging::PHONE_BEST_FN = [this](std::string_view name) -> std::optional<messaging::ScoredContact> {
      phone_asked.emplace_back(name);
      for (const auto& [chunk, best] : phone)
        if (chunk == name) return best;
      return std::nullopt;
    };
  }
  void TearDown() override {
    messaging::PHONE_BEST_FN = nullptr;
    agent::_current.reset();
    agent::_last_contact.reset();
    BookTest::TearDown();
  }
  std::vector<std::pair<std::string, messaging::ScoredContact>> phone;
  std::vector<std::string> phone_asked;
};

TEST(Words, DevanagariFallsApartAtVowelSignsLikeTheUtterance) {
  EXPECT_EQ(messaging::_words("नमस्ते Don't!"), (std::vector<std::string>{"नमस", "त", "don't"}));
}

TEST(FromUser, WordsOfTheMessageMustHaveBeenSaid) {
  struct Case {
    const char* message;
    const char* said;
    bool ok;
  } cases[] = {
      {"meet at 5", "meet at five", false},  // '5' and 'five' share nothing
      {"meet at 5", "meet at 5 pm", true},
      {"Hello there!", "hello there", true},
      {"ok", "okay bhai", false},             // 0.667 is under 0.72
      {"kal meting", "kaal meeting", true},   // 0.857 and 0.923
      {"see you soon", "soon you see", true}, // order plays no part
      {"", "anything", false},
      {"?! ..", "", false},                   // no words: false before the empty utterance
      {"hi there", "", true},
      {"मैं आ रहा हूँ", "मैं आ रहा हूँ", true},
      // ten words, seven heard: passes; six heard: fails
      {"a1 b2 c3 d4 e5 f6 g7 h8 i9 j0", "a1 b2 c3 d4 e5 f6 g7 zz", true},
      {"a1 b2 c3 d4 e5 f6 g7 h8 i9 j0", "a1 b2 c3 d4 e5 f6 zz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(_from_user_core(c.message, c.said), c.ok) << c.message << " / " << c.said;
}

TEST_F(Said, LiveTurnsPassBothChecksAtOnce) {
  agent::_current.set("live", true);
  EXPECT_TRUE(_from_user("", "something else"));
  EXPECT_TRUE(_from_user("made up", "open youtube"));
  EXPECT_TRUE(_name_from_user("Tinku Sharma", "open youtube"));
  agent::_current.set("live", false);
  EXPECT_FALSE(_from_user("made up", "open youtube"));
  EXPECT_FALSE(_name_from_user("Tinku Sharma", "open youtube"));
}

TEST_F(Said, NameChecks) {
  struct Case {
    const char* name;
    const char* said;
    bool ok;
  } cases[] = {
      {"Khushboo", "kushbu ko message karo", true},  // word ratio 0.714; both keys 'kusbu'
      {"Tinku Sharma", "tinku ko bolo", false},      // one of two words, no chunk near 'tinku sarma'
      {"Pinky", "pinki ko message karo", true},
      {"  ", "tinku ko bolo", true},
      {"Tinku", "   ", true},
      {"+919876543210", "9876543210 ko bolo hi", true},  // ten digits said for twelve: 0.91
      {"+919876543210", "papa ko bolo hi", false},       // a number has no name key to sound like
  };
  for (const Case& c : cases) EXPECT_EQ(_name_from_user_core(c.name, c.said), c.ok) << c.name << " / " << c.said;
}

TEST_F(Said, ConfirmedNameAndFamilyWordsStandForTheName) {
  agent::_current.set("confirmed_name", "Tinku Sharma");
  EXPECT_TRUE(_name_from_user_core("tinku sharma ", "haan wahi"));
  agent::_current.set("confirmed_name", nullptr);
  EXPECT_FALSE(_name_from_user_core("tinku sharma", "haan wahi"));

  settings({{"kin", {{"mummy", "Mom Mobile"}}}});
  EXPECT_TRUE(_name_from_user_core("Mom Mobile", "mummy ko bolo main late hu"));
  EXPECT_TRUE(_name_from_user_core("mummy", "mummy ko bolo main late hu"));
  EXPECT_FALSE(_name_from_user_core("Mom Mobile", "papa ko bolo main late hu"));
}

TEST_F(Said, LastContactPassesUnlessTheUtteranceNamesSomeoneElse) {
  agent::_last_contact.set("name", "Tinku");
  phone = {{"raha", {0.80, "Rahul"}}};
  EXPECT_TRUE(_name_from_user_core("Tinku", "usko bolo main aa raha hu"));
  EXPECT_EQ(phone_asked, (std::vector<std::string>{"main", "raha", "main raha"}));

  phone = {{"raha", {0.85, "Rahul"}}};  // the phone knows a Rahul well enough
  EXPECT_FALSE(_name_from_user_core("Tinku", "usko bolo main aa raha hu"));

  phone.clear();
  settings({{"contacts", {{"Bunty", "+919000000001"}}}});
  EXPECT_FALSE(_name_from_user_core("Tinku", "bunty ko bolo main aa raha hu"));

  // Only the last contact gets this way; nobody else is looked up for other names.
  phone_asked.clear();
  EXPECT_FALSE(_name_from_user_core("Pappu", "usko bolo main aa raha hu"));
  EXPECT_TRUE(phone_asked.empty());

  agent::_last_contact.set("name", "Tinku Sharma");
  EXPECT_TRUE(_name_from_user_core("Tinku Sharma", "tinku ko bolo"));
}

TEST_F(Said, TheNameItselfIsNeverSomeoneElse) {
  phone = {{"tinki", {0.99, "Tinki Verma"}}, {"tinkus", {0.99, "Tinkus"}}};
  EXPECT_FALSE(messaging::_names_someone_else("tinku tinku's tinki ko bolo", "Tinku"));
  EXPECT_FALSE(messaging::_names_someone_else("usko bolo 42 नमस्ते hi", "Tinku"));
  EXPECT_FALSE(messaging::_names_someone_else("ramesh ko bolo", "+91 98765 43210"));  // no key: nobody is 'else'
}

TEST(WrongNameReply, NearWhenAWordOfTheNameWasAlmostSaid) {
  const std::string again = "I did not catch that, sir. Please say it again.";
  auto near = [](const std::string& n) {
    return "You did not say '" + n + "', sir -- I did nothing. Please say the name again.";
  };
  EXPECT_EQ(_wrong_name_reply("Tinku Sharma", "tinku ko bolo"), near("Tinku Sharma"));
  EXPECT_EQ(_wrong_name_reply("Tinku", "open youtube"), again);
  EXPECT_EQ(_wrong_name_reply("Ram", "program kholo"), near("Ram"));  // a plain substring
  EXPECT_EQ(_wrong_name_reply("Tinku", "Tinki ko bolo"), near("Tinku"));
  EXPECT_EQ(_wrong_name_reply("Al Bo", "al bo"), again);  // words under three letters never count
  EXPECT_EQ(_wrong_name_reply(" Tinku Prasad Narayan Singh Chaudhary Sharma ", "tinku"),
            near("Tinku Prasad Narayan Singh Chaudhary Sha"));
}

}  // namespace
