// The find skills over a fake phone bench: contact questions and checks, numbers, find requests,
// the search inside a phone app and the answers read from the screen it leaves.
#include <gtest/gtest.h>

#include "base/testing/data_folder.h"
#include "base/text.h"
#include "core/agent/frame.h"
#include "core/skills/find/find.h"
#include "core/skills/find/testing/find_bench.h"

namespace finding {
namespace {

[[maybe_unused]] auto* const data_env =
    ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

using testing::FindBench;
using testing::Lines;
using json = nlohmann::ordered_json;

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
  for (const auto& [model, want] : cases) {
    agent::_answer_llm.set([m = std::string(model)](const std::string&, const std::string&) {
      return std::make_pair(m, std::string("gemini"));
    });
    EXPECT_EQ(_find_terms("Amazon pe dekh iPhone 17 available hai kya"), want) << model;
  }
  agent::_answer_llm.set(nullptr);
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

  agent::set_phone_contact_matches([](std::string_view, int limit) {
    EXPECT_EQ(limit, 6);
    return std::vector<std::pair<std::string, std::string>>{
        {"Kesma O", "98765 43210"}, {"", "+911"}, {"Kesma R", ""}, {"Kesma T", "+919999900000"}};
  });
  // the book's number stands inside a phone entry: not read twice
  EXPECT_EQ(contact_number("Kesma"), "Numbers for Kesma -- Kesma O: 98765 43210; Kesma T: +919999900000.");
  agent::set_phone_contact_matches([](std::string_view, int) -> std::vector<std::pair<std::string, std::string>> {
    throw std::runtime_error("adb went away");
  });
  EXPECT_EQ(contact_number("Kesma"), "Numbers for Kesma -- Kesma: 98765 43210.");
  agent::set_phone_contact_matches(nullptr);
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
  agent::_clean_answer.set([](const std::string& s) { return text::replace(s, "**", ""); });
  EXPECT_EQ(_screen_answer("x", {"iPhone 15"}, "Amazon", "iphone"), "Yes, sir -- two models.");
  agent::_clean_answer.set(nullptr);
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
  search_says = {"I could not find a search box in gallery on your phone, sir.",
                 "I could not find a search box in gallery on your phone, sir."};
  EXPECT_EQ(find_in_app("Goa", "photos"), "vision_task done");
  EXPECT_EQ(searched.size(), 2u);
  EXPECT_EQ(sent_to("S1"), (Lines{"shell input keyevent '4'", "shell input keyevent '4'"}));
  EXPECT_EQ(handed.back(), R"(vision_task {"goal":"Open Gallery, search for 'Goa' and read me the results. Only look -- do not open a chat, send, play, buy or change anything.","target":"phone"})");
  search_says = {"'gallery' is not installed on your phone, sir."};
  EXPECT_EQ(find_in_app("Goa", "gallery"), "'gallery' is not installed on your phone, sir.");
}

TEST_F(FindBench, PhoneSearchNeedsExactlyOnePhone) {
  EXPECT_EQ(_phone_find_search("x", "amazon"), "No phone is connected, sir.");
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}});
  EXPECT_EQ(_phone_find_search("x", "amazon"), "Please choose ONE phone for this, sir.");
  EXPECT_TRUE(sent_to("S1").empty());
  EXPECT_TRUE(searched.empty());
}

TEST_F(FindBench, SiteSearchHandsOverByDevice) {
  agent::_pc_site_search.set([](const std::string& q, const std::string& site) { return q + " @ " + site; });
  EXPECT_EQ(site_search(" iPhone ", "  YouTube "), "iPhone @ youtube");
  EXPECT_EQ(site_search("  ", "amazon"), "What should I search for, sir?");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  dev = "phone";
  EXPECT_EQ(site_search("iPhone", "Amazon"), "phone_search done");
  EXPECT_EQ(handed.back(), R"(phone_search {"query":"iPhone","app":"amazon"})");
  agent::_pc_site_search.set(nullptr);
}

}  // namespace
}  // namespace finding
