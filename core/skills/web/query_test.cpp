// Spoken questions to queries, the web-question test, follow-ups, reply subjects and writing
// requests.
#include <gtest/gtest.h>

#include "base/pyprint.h"
#include "core/agent/frame.h"
#include "core/agent/wiring.h"
#include "core/skills/web/wire.h"
#include "core/skills/web/web.h"
#include "settings/testing/scoped_settings.h"

namespace web {
namespace {

class Words : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.fresh({"HOME_CITY"});
    _reset_subject();
    agent::NOW_FN = [this] { return clock; };
  }
  void TearDown() override {
    agent::NOW_FN = nullptr;
    _reset_subject();
  }
  config::testing::ScopedSettings settings;
  double clock = 5000.0;
};

TEST_F(Words, QueriesOfSpokenQuestions) {
  struct Case {
    const char* said;
    const char* query;
  } cases[] = {
      {"sone ka ret kya hai", "gold rate India today"},
      {"petrol ka ret batao", "petrol price India today"},
      {"aaj ka mausam kaisa hai", "__CITY__"},
      {"delhi ka weather", "delhi weather today"},
      {"mumbai mein baarish", "mumbai rain today"},
      {"dollar ka rate abhi kitna hai", "dollar rate India"},
      {"gold rate 2024", "gold rate 2024 India"},
      {"latest news batao", "news India latest"},
      {"aaj ki khabar", "news India today"},
      {"nifty 50 kya chal raha hai", "nifty 50 India today"},
      {"iphone 15 ka prais", "iphone 15 price today"},
      {"ipl score", "ipl score today"},
      {"hindi mein batao sensex kya hai", "sensex India today"},
      {"note pad me likh do gold rate", "gold rate India today"},
      {"Bitcoin price?", "bitcoin price India today"},
      {"what is the capital of australia", "capital australia"},
      {"ye", ""},
      {"5", "5"},
      {"", ""},
      {"?!", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_web_query(c.said), c.query) << c.said;
}

TEST_F(Words, TheHomeCityFillsAWeatherQuestionWithoutAPlace) {
  settings.set("home_city", " Pune ");
  EXPECT_EQ(_web_query("aaj ka mausam kaisa hai"), "weather Pune today");
  EXPECT_EQ(_web_query("kal ka weather"), "weather Pune");
  EXPECT_EQ(_web_query("weather news"), "weather news Pune India today");
  EXPECT_EQ(_web_query("delhi ka weather"), "delhi weather today");
}

TEST_F(Words, WebQuestionsAndWhatIsNotOne) {
  struct Case {
    const char* said;
    bool web;
  } cases[] = {
      {"", false},
      {"vantorix", false},
      {"sona kitne ka hai aaj", true},
      {"gold rate", true},
      {"I want to buy gold coins for the wedding next month in Jaipur", false},
      {"ret kitna hai abhi", true},
      {"youtube pe gold rate video chalao", false},
      {"message bhej do petrol price", false},
      {"google pe gold rate search karo", false},
      {"google pe dekh ke batao gold rate kya hai", true},
      {"search karke dikhao gold rate", false},
      {"amazon pe iphone ka price batao", false},
      {"market pe gold ka price kya hai", true},
      {"look up the population of Japan", true},
      {"what is the capital of France", false},
  };
  for (const auto& c : cases) EXPECT_EQ(_web_question(c.said).has_value(), c.web) << c.said;
  EXPECT_EQ(_web_question("sone ka ret kya hai"), "gold rate India today");

  std::string long25 = "gold rate kya hai";
  for (int i = 0; i < 21; ++i) long25 += " x";
  EXPECT_TRUE(_web_question(long25).has_value());
  EXPECT_FALSE(_web_question(long25 + " x").has_value());
}

TEST_F(Words, FollowUpsRewriteTheLastWebQuery) {
  struct Case {
    const char* last_query;
    const char* said;
    std::optional<std::string> query;
  } cases[] = {
      {"gold price India today", "aur silver?", "silver price India today"},
      {"gold price India today", "aur 22 carat?", "22 carat gold price India today"},
      {"gold price India today", "aur kitna?", "gold price India today"},
      {"delhi weather today", "aur Mumbai ka?", "mumbai weather today"},
      {"iphone 15 price today", "aur 16 ka?", "iphone 15 price 16 today"},
      {"news India today", "aur sports ki?", "sports news today"},
      {"gold price India today", "silver?", std::nullopt},
      {"gold price India today", "aur silver", "silver price India today"},
      {"gold price India today", "aur youtube pe chala do?", std::nullopt},
      {"gold price India today", "aur isko order karo?", std::nullopt},
      {"gold price India today", "aur a b c d e f g h i?", std::nullopt},
  };
  for (const auto& c : cases) {
    _remember_subject(_product_of(c.last_query).empty() ? c.last_query : _product_of(c.last_query), "web", c.last_query);
    EXPECT_EQ(_web_followup(c.said), c.query) << c.last_query << " / " << c.said;
  }
  _remember_subject("gold", "web", "gold price India today");
  EXPECT_TRUE(_web_followup("aur a b c d e f g h?").has_value());  // nine words still pass
  clock += 301;
  EXPECT_EQ(_web_followup("aur silver?"), std::nullopt);
  clock -= 301;
  _remember_subject("Taj Mahal", "chat");  // a newer subject closes the web one
  EXPECT_EQ(_web_followup("aur silver?"), std::nullopt);
}

TEST(ReplySubject, FirstCapitalisedRunThatIsNotASkipWord) {
  struct Case {
    const char* reply;
    const char* subject;
  } cases[] = {
      {"The Taj Mahal is in Agra, sir.", "Taj Mahal"},
      {"According to NASA, the launch is today.", "NASA"},
      {"Yes, AI can do that.", ""},
      {"Sure, sir.", ""},
      {"ताज महल आगरा में है", ""},
      {"United States Of America Today", "United States Of America"},
  };
  for (const auto& c : cases) EXPECT_EQ(_subject_from_reply(c.reply), c.subject) << c.reply;
}

TEST_F(Words, WriteRequests) {
  struct Case {
    const char* said;
    std::optional<std::string> topic;
    int words;
    const char* lang;
  } cases[] = {
      {"write an essay on AI in notepad", "AI", 450, "English"},
      {"notepad mein solar energy pe likh", "solar energy", 450, "English"},
      {"global warming ke bare mein notepad mein likho", "global warming", 450, "English"},
      {"notepad mein 10 lines likho pollution par", "pollution", 120, "English"},
      {"notepad mein 3000 words likho space exploration par", "space exploration", 1500, "English"},
      {"notepad mein 50 words likh de friendship par hinglish mein", "friendship", 80, "Hinglish"},
      {"notepad mein 5 lines likho trees par", "5 lines trees", 450, "English"},
      {"write a short essay on cricket in notepad", "cricket", 200, "English"},
      {"notepad mein detailed article likho chandrayaan 3 par hindi mein", "chandrayaan 3", 900, "Hindi"},
      {"not paid mein likh do electric cars ke bare mein", "electric cars", 450, "English"},
      {"Write about Rock & Roll in notepad", "Rock & Roll", 450, "English"},
      {"open notepad", std::nullopt, 0, ""},
      {"notepad kholo", std::nullopt, 0, ""},
      {"essay on dogs", std::nullopt, 0, ""},
      {"note pad pe likh do 3000 words space exploration", std::nullopt, 0, ""},
      {"topic de do", "", 450, "English"},
      {"essay chahiye", "", 450, "English"},
      {"notepad mein likh do on it", std::nullopt, 0, ""},
      {"iske upar notepad mein likh do", std::nullopt, 0, ""},
      {"   ", std::nullopt, 0, ""},
  };
  for (const auto& c : cases) {
    auto got = _parse_write_request(c.said);
    if (!c.topic) {
      EXPECT_FALSE(got.has_value()) << c.said << " -> " << got->dump();
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.said;
    EXPECT_EQ((*got)["topic"], *c.topic) << c.said;
    EXPECT_EQ((*got)["words"], c.words) << c.said;
    EXPECT_EQ((*got)["lang"], c.lang) << c.said;
  }
  // A request that only points back takes the fresh subject.
  _remember_subject("Chandrayaan 3", "web", "chandrayaan 3 today");
  EXPECT_EQ((*_parse_write_request("notepad mein likh do on it"))["topic"], "Chandrayaan 3");
  EXPECT_EQ((*_parse_write_request("essay chahiye"))["topic"], "Chandrayaan 3");
}

TEST(BingOrder, PlaceWordsFirstOrLeadWordsFirst) {
  EXPECT_EQ(_bing_order("petrol price today delhi"), "delhi petrol price today");
  EXPECT_EQ(_bing_order("petrol price today delhi", false), "petrol delhi price today");
  EXPECT_EQ(_bing_order("weather in mumbai tomorrow"), "in mumbai weather tomorrow");
  EXPECT_EQ(_bing_order("weather in mumbai tomorrow", false), "weather in mumbai tomorrow");
  EXPECT_EQ(_bing_order("10 gram gold rate delhi"), "delhi gold 10 gram rate");
  EXPECT_EQ(_bing_order("10 gram gold rate delhi", false), "gold delhi 10 gram rate");
  EXPECT_EQ(_bing_order(""), "");
}

TEST_F(Words, TheSelfTestProbesPrintWhatThePythonFormWould) {
  agent::ToolTable tools;
  wiring::Registry r(tools);
  wire(r);
  auto run = [&](const char* fn, const char* arg) {
    return pyprint::repr(r.probe_fn("core.agent", fn)({pyprint::Value(arg)}));
  };
  EXPECT_EQ(run("_parse_write_request", "notepad mein future technology pe likh"),
            "{'topic': 'future technology', 'words': 450, 'lang': 'English'}");
  EXPECT_EQ(run("_parse_write_request", "open notepad"), "None");
  EXPECT_EQ(run("_web_question", "aaj gold rate kya hai"), "'gold rate India today'");
}

}  // namespace
}  // namespace web
