// The find skills over a fake phone bench: contact questions and checks, numbers, find requests,
// the search inside a phone app and the answers read from the screen it leaves.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "base/testing/data_folder.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/agent/wiring.h"
#include "core/agents/agents.h"
#include "core/agents/wire.h"
#include "core/pc/whatsapp.h"
#include "core/skills/find/find.h"
#include "core/skills/find/testing/find_bench.h"

namespace finding {
namespace {

[[maybe_unused]] auto* const data_env =
    ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

using testing::FindBench;
using testing::Lines;

TEST(ContactAsk, FindsTheNameInEachQuestionShape) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Kesma naam ka koi friend hai?", "Kesma"},
      {"whatsapp pe check kar Kesma naam ka mera koi friend hai", "Kesma"},
      {"Vantorix whatsapp pe check kar Kesma naam ka koi hai kya friend", "Kesma"},
      {"is there a contact named Kesma?", "Kesma"},
      {"mera koi friend Tarvel Olbrin hai", "Tarvel Olbrin"},
      {"friend hai kya Kesma", "Kesma"},
      {"friends list mein Kesma hai ki nahi", "Kesma"},
      {"anyone named Dr. Kesma", "Dr. Kesma"},
      // commands and near misses
      {"Kesma ko message bhejo, woh mera friend hai", std::nullopt},
      {"Kesma ka number bata", std::nullopt},
      {"list me Kesma h kya", std::nullopt},
      {"koi friend Kesma bhai hai", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [said, name] : cases) EXPECT_EQ(_contact_ask(said), name) << said;
}

TEST(FindQuestion, RulesGiveTheSearchWordsAndTheApp) {
  using P = std::optional<std::pair<std::string, std::string>>;
  const std::pair<const char*, P> cases[] = {
      {"Amazon pe dekh iPhone 17 available hai kya", P({"iPhone 17", "amazon"})},
      {"WhatsApp mein dhundh kisi ne meeting ke baare mein message kiya kya", P({"meeting", "whatsapp"})},
      {"you tube pe dhundh ke bata naya gaana aaya kya", P({"gaana", "youtube"})},
      {"is there a charger on amazon? search", P({"charger", "amazon"})},
      {"look in my gallery for beach photos?", P({"for beach photos", "gallery"})},
      {"gallery mein Goa ki photo hai kya", std::nullopt},        // no look verb
      {"flipkart pe dekh shoes", std::nullopt},                   // no question
      {"whatsapp pe dekh koi message aaya kya", std::nullopt},    // nothing to search for
      {"youtube pe gaana chala do kya", std::nullopt},            // a command
      {"play store pe check kar snake game hai kya", std::nullopt},
  };
  ASSERT_FALSE(std::getenv("VANTORIX_TEST") == nullptr);
  for (const auto& [said, want] : cases) EXPECT_EQ(_find_question(said), want) << said;
  EXPECT_EQ(_find_app("Whats App me check karo"), "whatsapp");
  EXPECT_EQ(_find_app("in my photos"), "gallery");
  EXPECT_EQ(_find_app("kuch dikhao"), std::nullopt);
}

TEST(FindTerms, TheModelsTermIsTidiedOrRefused) {
  base::testing::ScopedEnv live("VANTORIX_TEST", std::nullopt);
  const std::pair<const char*, const char*> cases[] = {
      {"`\"iPhone 17\"`.", "iPhone 17"},
      {"iPhone 17\nbecause it is asked", "iPhone 17"},
      {"one two three four five six", "iPhone 17"},   // too many words: the rules' words
      {"", "iPhone 17"},
  };
  seams::Scoped<seams::WebSkill> web_face(seams::web);
  for (const auto& [model, want] : cases) {
    web_face->answer_llm = [m = std::string(model)](const std::string&, const std::string&) {
      return std::make_pair(m, std::string("gemini"));
    };
    EXPECT_EQ(_find_terms("Amazon pe dekh iPhone 17 available hai kya"), want) << model;
  }
}

TEST_F(FindBench, OneContactFoundInTheBookAndOnThePhoneLeavesWhatsAppAlone) {
  book({{"kesma olbrin", "Kesma Olbrin"}, {"papa", "+91 98765 43210"}});
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  phone_book = {{"kesma  olbrin", "+919876500000"}};
  EXPECT_EQ(contact_exists("Kesma"), "Yes, sir -- 1 contact named Kesma (saved contacts, your phone): Kesma Olbrin.");
  EXPECT_TRUE(searched.empty());  // no WhatsApp search on the phone
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  // a number in the book offers its spoken key; a short name matches a word's start
  EXPECT_EQ(contact_exists("pap"), "Yes, sir -- 1 contact named pap (saved contacts): papa.");
}

TEST_F(FindBench, WhatsAppOnThePhoneCountsOnlyResultRows) {
  one_phone();
  dev = "phone";
  phone_screen({"kesma", "Kesma Olbrin", "Ask Meta AI about kesma", "Kesma Olbrin, Tarvel and 14 others in Office 2026",
                "Kezma Rao", "Search results for kesma"});
  EXPECT_EQ(contact_exists("kesma", "whatsapp"),
            "Yes, sir -- 2 contacts named kesma (WhatsApp): Kesma Olbrin, Kezma Rao.");
  EXPECT_EQ(searched, Lines{"kesma in whatsapp on \"S1\""});
}

TEST_F(FindBench, ContactChecksThatFindNothing) {
  EXPECT_EQ(contact_exists(" k "), "Which name should I look for, sir?");
  EXPECT_FALSE(agent::_current.get_bool("tool_ran"));
  dev = "phone";  // no phone at all: the phone's search says so and is not spoken
  EXPECT_EQ(contact_exists("Kesma"), "No, sir -- I could not find anyone named Kesma.");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
}

TEST_F(FindBench, NumbersComeFromThePhoneThenTheBook) {
  book({{"kesma", "98765 43210"}, {"tarvel", "Tarvel Olbrin"}, {"short", "123456"}});
  EXPECT_EQ(contact_number("Kesma"), "Numbers for Kesma -- Kesma: 98765 43210.");
  EXPECT_EQ(contact_number("tarvel"), "I could not find a number for tarvel, sir.");
  EXPECT_EQ(contact_number("short"), "I could not find a number for short, sir.");
  agent::_current.reset();
  EXPECT_EQ(contact_number("  "), "Whose number, sir?");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));

  calling_face->phone_contact_matches = [](std::string_view, int limit) {
    EXPECT_EQ(limit, 6);
    return seams::PhoneContactRows{
        {"Kesma O", "98765 43210"}, {"", "+911"}, {"Kesma R", ""}, {"Kesma T", "+919999900000"}};
  };
  // the book's number stands inside a phone entry: not read twice
  EXPECT_EQ(contact_number("Kesma"), "Numbers for Kesma -- Kesma O: 98765 43210; Kesma T: +919999900000.");
  calling_face->phone_contact_matches = [](std::string_view, int) -> seams::PhoneContactRows {
    throw std::runtime_error("adb went away");
  };
  EXPECT_EQ(contact_number("Kesma"), "Numbers for Kesma -- Kesma: 98765 43210.");
}

TEST_F(FindBench, ScreenAnswersFallBackOnTheLinesThatHoldTheSearch) {
  EXPECT_EQ(_screen_answer("iphone 15 hai kya", {"iphone 15", "Apple iPhone 15 (128 GB)", "iPhone 15 Plus"}, "Amazon",
                           "iphone 15"),
            "Yes, sir -- in Amazon I can see: Apple iPhone 15 (128 GB), iPhone 15 Plus.");
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].second, "Question: iphone 15 hai kya\n\nSCREEN TEXT:\niphone 15\nApple iPhone 15 (128 GB)\niPhone 15 Plus");
  EXPECT_EQ(_screen_answer("x", {"Cart", "Menu"}, "Amazon", "iphone 15"), "No, sir -- nothing for 'iphone 15' came up in Amazon.");
  std::string long_q(50, 'q');
  EXPECT_EQ(_screen_answer("x", {}, "Amazon", long_q),
            "I searched '" + long_q.substr(0, 40) + "' in Amazon, sir, but could not read the results.");
  EXPECT_EQ(prompts.size(), 2u);  // empty lines never reach the model
  answers.push_back("**Yes, sir** -- two models.");
  web_face->clean_answer = [](const std::string& s) { return text::replace(s, "**", ""); };
  EXPECT_EQ(_screen_answer("x", {"iPhone 15"}, "Amazon", "iphone"), "Yes, sir -- two models.");
}

TEST_F(FindBench, PhoneScreenLinesDropNoiseRepeatsAndSingleLetters) {
  one_phone();
  phone_screen({"OK", "ok", "Ok", "x", "", "Navigate up", "Double-tap to open", "Status. 3 new updates", "Price  ₹ 999"});
  EXPECT_EQ(_screen_lines("phone"), (Lines{"OK", "Price ₹ 999"}));
}

TEST_F(FindBench, PageAnswerOnThePhoneAsksOnceAndNeverRetries) {
  one_phone();
  dev = "phone";
  phone_screen({"iPhone 16", "₹ 79,900"});
  answers.push_back("The price is not visible on the screen.");
  EXPECT_EQ(page_answer("  price  kya hai "), "The price is not visible on the screen.");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_NE(prompts[0].first.find("the user's phone screen (app: "), std::string::npos);
  EXPECT_EQ(prompts[0].second, "Question: price kya hai\n\nSCREEN TEXT:\niPhone 16\n₹ 79,900");
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(page_answer("kya hai"), "I read the screen, sir, but could not find that on it.");
}

TEST_F(FindBench, PageAnswerOnABlankScreenDescribesIt) {
  one_phone();
  dev = "phone";
  phone_screen({"Swipe up for more", "More options"});
  EXPECT_EQ(page_answer("kya hai"), "see_screen done");
  EXPECT_TRUE(prompts.empty());
}

TEST_F(FindBench, PageAnswerOnThePcReadsAThinScreenAgainAndRetriesOnce) {
  Lines rows;
  for (int i = 1; i <= 24; ++i) rows.push_back(fmt::format("Row {:02}", i));
  pc_screen("Orders - Editor", rows);
  answers.push_back("The price is not shown on this page.");
  EXPECT_EQ(page_answer("price kya hai"), "The price is not shown on this page.");
  EXPECT_EQ(waits, (std::vector<double>{1.2, 2.0}));  // a thin read, then the retry's wait
  ASSERT_EQ(prompts.size(), 1u);                      // the text did not change: no second question
  EXPECT_NE(prompts[0].first.find("the user's screen (window: Orders - Editor)"), std::string::npos);
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
}

TEST_F(FindBench, PageAnswerOnAFullPcScreenIsNotReadTwice) {
  Lines rows;
  for (int i = 1; i <= 25; ++i) rows.push_back(fmt::format("Row {:02}", i));
  pc_screen("Orders - Editor", rows);
  EXPECT_EQ(page_answer("price kya hai"), "I read the screen, sir, but could not find that on it.");
  EXPECT_EQ(waits, std::vector<double>{2.0});
}

TEST_F(FindBench, WhatsAppDesktopIsSearchedReadAndCleared) {
  auto window = pc_screen("WhatsApp", {"Chats", "Kesma Olbrin"});
  int reads_at_clear = -1;
  whatsapp_pc_face->clear_search = [&] {
    reads_at_clear = window->descendant_reads();
    return std::string("Cleared the search.");
  };
  whatsapp_pc_face->contact_options = [](const std::string& q) {
    EXPECT_EQ(q, "Kesma");
    return std::optional<std::vector<std::string>>({"Kesma Olbrin", "Ask Meta AI", "Kesma R"});
  };
  EXPECT_EQ(find_in_app("Kesma", "Whats App"),
            "Yes, sir -- in WhatsApp I can see: Chats and contacts found: Kesma Olbrin, Ask Meta AI, Kesma R, Kesma "
            "Olbrin.");
  EXPECT_GT(reads_at_clear, 0);  // the screen was read before the search was cleared
  EXPECT_EQ(text::splitlines(prompts.at(0).second).at(3), "Chats and contacts found: Kesma Olbrin, Ask Meta AI, Kesma R");
  // the contact check takes only names that fit, and clears the search too
  reads_at_clear = -1;
  EXPECT_EQ(contact_exists("Kesma"), "Yes, sir -- 2 contacts named Kesma (WhatsApp): Kesma Olbrin, Kesma R.");
  EXPECT_NE(reads_at_clear, -1);
  whatsapp_pc_face->contact_options = [](const std::string&) -> std::optional<std::vector<std::string>> {
    throw std::runtime_error("no window");
  };
  EXPECT_EQ(find_in_app("Kesma", "whatsapp"), "I could not open WhatsApp on the PC, sir.");
  EXPECT_EQ(contact_exists("Kesma"), "No, sir -- I could not find anyone named Kesma.");
}

TEST_F(FindBench, FindInAppTakesTheRoadOfTheAppAndTheDevice) {
  // a web site on the PC: its search page in Chrome, then the PC screen's lines
  EXPECT_EQ(find_in_app("iPhone 17", "Amazon", ""), "I searched 'iPhone 17' in Amazon, sir, but could not read the results.");
  EXPECT_EQ(opened, Lines{"https://www.amazon.in/s?k=iPhone%2017"});
  EXPECT_EQ(waits, std::vector<double>{3.5 * agent::SEND_WAIT.load()});
  // no web template on the PC: the PC screen agent, told to look only
  EXPECT_EQ(find_in_app("snake", "Play Store"), "pc_task done");
  EXPECT_EQ(handed.back(), R"(pc_task {"goal":"Open Play Store, search for 'snake' and tell me what you find. Only look -- do not open, send, play, buy or change anything."})");
  // contacts and no app: the contact check, before any device is asked
  EXPECT_EQ(find_in_app("Kesma", ""), "No, sir -- I could not find anyone named Kesma.");
  EXPECT_EQ(find_in_app("   ", "amazon"), "What should I look for, sir?");

  // the phone: no search box sends the job to the phone screen agent after two BACKs and a retry
  phones_on({{"S1", "Samsung", "SM-A515F"}});
  dev = "phone";
  seams::AppSearch no_box{seams::SearchDone::no_box, "I could not find a search box in gallery on your phone, sir."};
  search_says = {no_box, no_box};
  EXPECT_EQ(find_in_app("Goa", "photos"), "vision_task done");
  EXPECT_EQ(searched.size(), 2u);
  EXPECT_EQ(sent_to("S1"), (Lines{"shell input keyevent '4'", "shell input keyevent '4'"}));
  EXPECT_EQ(handed.back(), R"(vision_task {"goal":"Open Gallery, search for 'Goa' and read me the results. Only look -- do not open a chat, send, play, buy or change anything.","target":"phone"})");
  search_says = {{seams::SearchDone::failed, "'gallery' is not installed on your phone, sir."}};
  EXPECT_EQ(find_in_app("Goa", "gallery"), "'gallery' is not installed on your phone, sir.");
  // A failure that speaks of the search box is no missing box: nothing goes to the agent.
  handed.clear();
  search_says = {{seams::SearchDone::failed, "I could not type in the search box on your phone, sir."}};
  EXPECT_EQ(find_in_app("Goa", "gallery"), "I could not type in the search box on your phone, sir.");
  EXPECT_TRUE(handed.empty());
  // The search's own value decides: its stand-in searched nothing, so there is no screen to read.
  search_face->phone_search_ui = seams::search_stand_ins().phone_search_ui;
  EXPECT_EQ(find_in_app("Goa", "gallery"), agent::NOT_READY);
}

TEST_F(FindBench, PhoneSearchNeedsExactlyOnePhone) {
  using seams::AppSearch, seams::SearchDone;
  EXPECT_EQ(_phone_find_search("x", "amazon"), (AppSearch{SearchDone::failed, "No phone is connected, sir."}));
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}});
  EXPECT_EQ(_phone_find_search("x", "amazon"), (AppSearch{SearchDone::failed, "Please choose ONE phone for this, sir."}));
  EXPECT_TRUE(sent_to("S1").empty());
  EXPECT_TRUE(searched.empty());
}

TEST_F(FindBench, SiteSearchHandsOverByDevice) {
  search_face->pc_site_search = [](const std::string& q, const std::string& site) { return q + " @ " + site; };
  EXPECT_EQ(site_search(" iPhone ", "  YouTube "), "iPhone @ youtube");
  EXPECT_EQ(site_search("  ", "amazon"), "What should I search for, sir?");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  dev = "phone";
  EXPECT_EQ(site_search("iPhone", "Amazon"), "phone_search done");
  EXPECT_EQ(handed.back(), R"(phone_search {"query":"iPhone","app":"amazon"})");
}

}  // namespace
}  // namespace finding

namespace finding {
namespace {

// The hand-off of a phone job as the screen agents bind it: one phone, chosen when several are
// connected, and the job resumed on the phone the user picks.
class VisionTask : public app_control::testing::Bench {
 protected:
  void SetUp() override {
    Bench::SetUp();
    wiring::Registry r;
    agents::wire(r);
    bound = r.bound_tools();
  }
  void TearDown() override {
    for (const std::string& t : bound) agent::TOOLS.unbind(t);
    Bench::TearDown();
  }
  bool touched(const std::string& id) const {
    for (const auto& c : adb.calls())
      if (c.argv.size() > 1 && c.argv[0] == "-s" && c.argv[1] == id) return true;
    return false;
  }
  std::vector<std::string> bound;
};

TEST_F(VisionTask, RunsOnThePhoneTheUserPicks) {
  EXPECT_EQ(agent::TOOLS.call("vision_task", {{"goal", "open notepad"}, {"target", "PC mode"}}),
            "Vision tasks work on the phone only for now, sir.");
  EXPECT_TRUE(adb.calls().empty());
  EXPECT_EQ(agent::TOOLS.call("vision_task", {{"goal", "open notepad"}}), "No phone is connected, sir.");

  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}});
  EXPECT_EQ(agent::TOOLS.call("vision_task", {{"goal", "open notepad"}}),
            "Which ONE phone should I use for this, sir? 1) Samsung SM-A515F   2) OnePlus CPH2467   -- say the number.");
  adb.clear_log();
  vision_agent::SLEEP_FN = [](double) {};
  std::string said = agent::_device_pick("S2");
  vision_agent::SLEEP_FN = vision_agent::_real_sleep;
  EXPECT_TRUE(text::startswith(said, "Now working only on OnePlus CPH2467.")) << said;
  EXPECT_TRUE(touched("S2"));
  EXPECT_FALSE(touched("S1"));
}

}  // namespace
}  // namespace finding
