// Find requests typed end to end: the real routes, router and Agent over the contacts book, a
// fake phone and the fake desktop's Chrome.
#include <gtest/gtest.h>

#include "core/agent/wiring.h"
#include "core/router/wire.h"
#include "core/skills/calling/wire.h"
#include "core/skills/find/testing/find_bench.h"
#include "core/skills/find/wire.h"
#include "core/skills/web/wire.h"
#include "tests/testing/assistant.h"

namespace finding {
namespace {

[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);

class FindCommand : public testing::FindBench, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    FindBench::SetUp();
    agent::NOW_FN = nullptr;  // the model loop keeps real time
    start({.gemini_key = "AIza-e2e-find-key-0000"});
    wiring::Registry r;
    router::wire(r);
    calling::wire(r);  // the phone's contact list, read over ADB
    web::wire(r);      // the model's answer from the screen text, asked of Gemini
    wire(r);
    unbind_at_stop(r.bound_tools());
    srv();
  }
  void TearDown() override {
    stop();
    FindBench::TearDown();
  }
};

TEST_F(FindCommand, AFriendIsLookedUpInTheBookAndOnThePhone) {
  book({{"kesma olbrin", "Kesma Olbrin"}});
  one_phone();
  adb.on({"-s", "S1", "shell", "content", "query", "--uri", "content://com.android.contacts/data/phones", "--projection",
          "display_name:data1"},
         {"Row: 0 display_name=kesma  olbrin, data1=+919876500000\nRow: 1 display_name=Tarvel, data1=+919876500001\n"});
  EXPECT_EQ(reply("Kesma naam ka koi friend hai?"),
            "Yes, sir -- 1 contact named Kesma (saved contacts, your phone): Kesma Olbrin.");
  EXPECT_TRUE(searched.empty());  // WhatsApp was not searched
  EXPECT_TRUE(gem.requests().empty());
}

TEST_F(FindCommand, AnAmazonQuestionIsAnsweredFromItsSearchPageOnThePc) {
  pc_screen("Amazon.in : iPhone 17", {"iPhone 17", "Results", "Apple iPhone 17 (256 GB) - Lavender", "₹82,900"});
  gem.push(fakes::gemini_text("**Yes, sir** -- Apple iPhone 17 (256 GB) is listed at ₹82,900."));
  EXPECT_EQ(reply("Amazon pe dekh iPhone 17 available hai kya"),
            "Yes, sir -- Apple iPhone 17 (256 GB) is listed at ₹82,900.");
  EXPECT_EQ(opened, Lines{"https://www.amazon.in/s?k=iPhone%2017"});
  ASSERT_EQ(gem.requests().size(), 1u);  // test mode: the rules found the search words, the model only answers
  std::string asked = gem.requests()[0].body.dump();
  EXPECT_NE(asked.find("You searched for 'iPhone 17' in Amazon"), std::string::npos);
  EXPECT_NE(gem.requests()[0].all_text().find("Apple iPhone 17 (256 GB) - Lavender"), std::string::npos);
}

}  // namespace
}  // namespace finding
