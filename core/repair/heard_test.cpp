// Heard-text repair and the repair of single words.
#include <gtest/gtest.h>

#include "core/repair/repair.h"
#include "core/repair/testing/env.h"

namespace repair {
namespace {

[[maybe_unused]] ::testing::Environment* const g_data =
    ::testing::AddGlobalTestEnvironment(new testing::DataFolder);

using testing::RepairTest;

struct Case {
  std::string in;
  std::string out;
};

class HeardRepair : public RepairTest {};

TEST_F(HeardRepair, WholeTexts) {
  const std::vector<Case> cases = {
      {"call 9 8 7", "call 987"},
      {"12 3 4 5", "12 345"},
      {"1 2", "1 2"},        // two digits are no run
      {"3.4 5 6", "3.4 5 6"},  // a period next to the run
      {"  Tree. ", "3"},
      {"fiv", "5"},
      {"tree house", "tree house"},
      {"open   notepad", "open notepad"},
      {"redmi not 12", "Redmi Note 12"},
      {"himachil trip", "Himachal trip"},
      {"iphone promax", "iphone Pro Max"},
      {"serch weather", "search weather"},
      {"lik a note", "likh a note"},
      {"bro tarch songs", "bro search songs"},
      {"tarch", "tarch"},
      {"mummy ko hi bheji", "mummy ko hi bhej"},
      {"papa ko message karha hai!", "papa ko message kar hi!"},
      {"whats app kholo", "whatsapp kholo"},
      {"vats ap kholo", "whatsapp kholo"},
      {"and open youtube", "open youtube"},
      {"and then", "and then"},
      {"papa ko message kar do hai", "papa ko message kar do hi"},
      {"send haaai", "send hi"},
      {"papa ko hai bhej do", "papa ko hi bhej do"},
      {"Whatsap!", "whatsapp!"},
      {"OpenWhatsap", "Open whatsapp"},
      {"spotifi", "spotifi"},
      {"मम्मी को कॉल करो", "मम्मी को कॉल करो"},
  };
  for (const Case& c : cases) EXPECT_EQ(_repair_heard(c.in), c.out) << c.in;
}

TEST_F(HeardRepair, AnUnchangedTextComesBackAsItWasPassed) {
  for (std::string in : {"", "   ", "  open youtube  ", "hello there\n"}) EXPECT_EQ(_repair_heard(in), in);
  std::string long_text = "redmi not 9 8 7 " + std::string(190, 'a');
  ASSERT_GT(long_text.size(), 200u);
  EXPECT_EQ(_repair_heard(long_text), long_text);
  // 200 code points is still repaired, whatever its byte length.
  std::string hindi;
  for (int i = 0; i < 95; ++i) hindi += "क";
  EXPECT_EQ(_repair_heard(hindi + " redmi not"), hindi + " Redmi Note");
}

TEST_F(HeardRepair, AnUnreadableBookOnlySkipsTheKinRule) {
  book->fail = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(_repair_heard("youtub papako serch"), "youtube papako search");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

class TokenRepair : public RepairTest {};

TEST_F(TokenRepair, Words) {
  book->add("Nalvo Sharma", "Nalvo Sharma");
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"whatsap", "whatsapp"},
      {"youtub", "youtube"},
      {"flipcart", "flipkart"},
      {"calculater", "calculator"},
      {"spotifi", std::nullopt},
      {"settng", std::nullopt},
      {"chrom", std::nullopt},
      {"Whatsap", "whatsapp"},
      {"WhatsApp", std::nullopt},
      {"OpenYoutube", "Open youtube"},
      {"OKGoogle", "OK google"},
      {"OpenWhatsap", "Open whatsapp"},
      {"PlaySongNow", "Play Song Now"},
      {"CallMe", "Call me"},
      {"OkayX", std::nullopt},
      {"kohai", "ko hi"},
      {"kohii", "ko hi"},
      {"Nalvokohai", "Nalvo ko hi"},
      {"papakohello", "papa ko hello"},
      {"karhai", "kar hi"},
      {"karhi", "kar hi"},
      {"kohi", std::nullopt},  // four letters: too short to touch
      {"garhaee", "kar hi"},
      {"Karhayu", "Kar hi"},
      {"karhaye", std::nullopt},
      {"papako", "papa ko"},
      {"mummyko", "mummy ko"},
      {"nalvoko", "nalvo ko"},
      {"bantuko", std::nullopt},
      {"karhello", "kar hello"},
      {"karnalvo", "kar nalvo"},
      {"karbantu", std::nullopt},
      {"whatsapp2", std::nullopt},
      {"wi-fi", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(_repair_token(in), out) << in;
}

TEST_F(TokenRepair, TheSnapKeepsOnlyTheBestCandidate) {
  const std::vector<std::string>& apps = _snap_apps();
  EXPECT_TRUE(std::is_sorted(apps.begin(), apps.end()));
  for (const std::string& a : apps) EXPECT_TRUE(a.size() >= 6 && a.find(' ') == std::string::npos) << a;
  EXPECT_EQ(_snap_app("whats"), std::nullopt);     // under six letters
  EXPECT_EQ(_snap_app("whatsapp"), std::nullopt);  // already the name
}

TEST_F(TokenRepair, ContactWordsCountOnlyForThePhoneTarget) {
  phone = {{"Bantu Singh", "+911111111111"}};
  EXPECT_EQ(_repair_token("bantuko"), std::nullopt);
  target = "phone";
  EXPECT_EQ(_repair_token("bantuko"), "bantu ko");
  EXPECT_TRUE(_name_token("bantu"));
  EXPECT_FALSE(_name_token("ba"));
  phone_fails = true;
  EXPECT_FALSE(_name_token("bantu"));  // an unreadable list is a no
}

TEST_F(TokenRepair, FamilyTiedContactsGlueToKo) {
  book->add_kin("papa", "Office Desk");
  EXPECT_EQ(book->family_of("office desk"), "father");
  EXPECT_EQ(book->family_of("Daddy"), "father");
  EXPECT_EQ(book->family_of("dadi"), std::nullopt);
  EXPECT_EQ(book->family_of("Mummy-ji"), "mother");
  EXPECT_EQ(book->family_of("my mom"), std::nullopt);
  EXPECT_EQ(book->family_of("!!"), std::nullopt);
  EXPECT_EQ(_repair_token("OfficeDeskko"), "OfficeDesk ko");
}

}  // namespace
}  // namespace repair
