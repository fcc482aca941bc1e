// Opening a link of the last web answer, and the two search tools, on the fake desktop.
#include <gtest/gtest.h>

#include <functional>

#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/web_face.h"
#include "core/agent/wiring.h"
#include "core/phones/phones.h"
#include "core/pc/testing/fake_pc.h"
#include "core/skills/web/web.h"
#include "core/skills/web/wire.h"
#include "tests/fakes/fake_adb.h"

namespace web {
namespace {

// Each test starts with no subject, no last web answer and no pending choice, on a clock that
// stands still. Addresses are recorded instead of opened, with the PC as the target device unless
// a test changes it.
class Links : public pc::testing::PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    pc::CDP_GOTO_FN = [this](int, const std::string& url, double) { cdp.push_back(url); };
    agent::NOW_FN = [this] { return clock; };
    agent::TARGET_DEV_FN = [] { return std::string("pc"); };
    _reset_subject();
    agent::_last_web.reset();
    agent::_current.reset();
    agent::choices()->clear();
  }
  // These seams and records are global, so they would leak into the next test. NOW_FN also holds a
  // pointer to this fixture and must go before the fixture does.
  void TearDown() override {
    WEB_RESULTS_FN = nullptr;
    agent::NOW_FN = nullptr;
    agent::TARGET_DEV_FN = nullptr;
    agent::_last_web.reset();
    agent::_current.reset();
    agent::choices()->clear();
    _reset_subject();
    PcTest::TearDown();
  }
  // Every address handed to a browser so far.
  std::string opened() {
    // An address can leave by two roads, a page navigation or a started program, so both records
    // are joined and a test need not know which one was used.
    std::string all;
    for (const auto& u : cdp) all += u + "\n";
    for (const auto& c : progs->calls()) all += c + "\n";
    return all;
  }
  // Stores an answer given `age` seconds before the fixed clock. The default of 10 lies well
  // inside the 600 second limit; a test of staleness passes a larger one.
  void last_web(const std::string& query, const std::vector<std::string>& urls, double age = 10) {
    json sources = json::array();
    for (const auto& u : urls) sources.push_back(json::array({"title", u}));
    agent::_last_web.update(json{{"query", query}, {"sources", sources}, {"at", clock - age}});
  }

  // Any value would do as long as it is well above the ages subtracted from it.
  double clock = 100000.0;
  std::vector<std::string> cdp;
};

TEST_F(Links, OnlyALinkRequestIsTaken) {
  last_web("news India today", {"https://a.in/x"});
  // The words between "link" and "kholo" take 43 characters with their spaces, just over the 40
  // allowed.
  EXPECT_EQ(_open_link_command("link ko ek dum se jaldi jaldi jaldi jaldi abhi kholo"), std::nullopt);  // > 40 apart
  EXPECT_EQ(_open_link_command("link\nkholo"), std::nullopt);
  // The link pattern does fit here; it is the refusal that stops it, and it accepts any run of
  // spaces between "mat" and the verb.
  EXPECT_EQ(_open_link_command("link   mat   kholo"), std::nullopt);
  // The verb comes first this time, which is the second half of the link pattern.
  EXPECT_EQ(_open_link_command("kholo woh link"), "Opened the a.in page, sir.");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_NE(opened().find("https://a.in/x"), std::string::npos);
}

TEST_F(Links, ShopsFirstWhenBuying) {
  std::vector<std::string> urls = {"https://www.amazon.in/p", "https://snapdeal.com/a", "https://www.flipkart.com/p",
                                   "https://snapdeal.com/b"};
  last_web("iphone 15 price today", urls);
  // Flipkart ranks 0 and amazon 1, so the third address wins over the first; both snapdeal pages
  // share the last rank.
  EXPECT_EQ(_open_link_command("site kholo"), "Opened the flipkart.com page, sir.");  // the query speaks of price
  last_web("iphone 15 today", urls);
  // Neither the command nor the query has a buying word now, so the first address is taken as it
  // stands. That it is a shop plays no part.
  EXPECT_EQ(_open_link_command("site kholo"), "Opened the amazon.in page, sir.");
  last_web("iphone 15 today", {"https://blog.in/", "https://snapdeal.com/a", "https://snapdeal.com/b"});
  EXPECT_EQ(_open_link_command("website kholo"), "Opened the blog.in page, sir.");
  // The same answer as above, but "kharidna" in the command moves the choice from the blog to the
  // first of two equally ranked shops.
  EXPECT_EQ(_open_link_command("website kholo, kharidna hai"), "Opened the snapdeal.com page, sir.");
  // One address is dropped for its news.google host and the other for not starting with "http",
  // which leaves no candidate.
  last_web("news India today", {"https://news.google.com/", "ftp://x.in/"});
  EXPECT_EQ(_open_link_command("link kholo"), std::nullopt);
}

TEST_F(Links, AStaleAnswerFallsBackToTheSubject) {
  // One second past the limit, and with no subject remembered there is nothing to search for
  // either.
  last_web("old", {"https://a.in/"}, 601);
  EXPECT_EQ(_open_link_command("link kholo"), std::nullopt);
  _remember_subject("price today", "web");  // nothing but filler words
  EXPECT_EQ(_open_link_command("link kholo"), std::nullopt);
  _remember_subject("iPhone 15", "chat");
  // The buying word adds "buy online" to the search but not to the reply, which names the product
  // alone.
  EXPECT_EQ(_open_link_command("link kholo, kharidna hai"), "Opened Google for iPhone 15, sir.");
  EXPECT_NE(opened().find("https://www.google.com/search?q=iPhone%2015%20buy%20online"), std::string::npos) << opened();
}

// The phone chosen for phone commands: S1.
class PhoneS1 : public agent::DevicesInMemory {
 public:
  // Kinds starting with "ph" get S1; the rest are answered by the base class.
  nlohmann::ordered_json target(std::string_view kind) override {
    return kind.starts_with("ph") ? nlohmann::ordered_json("S1") : agent::DevicesInMemory::target(kind);
  }
};

TEST_F(Links, APageThePhoneDidNotOpenIsNotCalledOpened) {
  fakes::FakeAdb adb;
  adb.devices({{"S1", "device"}});
  // Starting the page on the phone answers with an error, while the rule after it covers the other
  // adb calls.
  adb.on({"-s", "S1", "shell", "am", "start", "**"}, {"", "Error: Activity not started", 1});
  adb.on({"**"});
  phones::_reset_for_tests();
  // Waits in the phone code return at once, so the test does not sleep.
  phones::SLEEP_FN = [](double) {};
  agent::set_devices(std::make_shared<PhoneS1>());
  agent::TARGET_DEV_FN = [] { return std::string("phone"); };
  last_web("shoes", {"https://s.example/a"});
  std::optional<std::string> said = _open_link_command("link kholo");
  // Restored before the first assertion, because ASSERT_TRUE leaves the test at once and would
  // skip anything placed after it.
  agent::set_devices(nullptr);
  phones::SLEEP_FN = nullptr;
  phones::_reset_for_tests();
  ASSERT_TRUE(said);
  // rfind from position 0 checks the beginning only, so the reason that follows may be worded
  // freely.
  EXPECT_EQ(said->rfind("I could not open s.example on your phone, sir", 0), 0u) << *said;
}

TEST_F(Links, GoogleSearchOpensTheResultsPage) {
  agent::_last_app.update(json{{"name", "chrome"}, {"pkg", "com.x"}, {"where", "pc"}, {"at", 5.0}});
  EXPECT_EQ(google_search("a/b c"), "Searched Google for: a/b c");
  // The slash stays as it is in the query while the space becomes "%20".
  EXPECT_NE(opened().find("https://www.google.com/search?q=a/b%20c"), std::string::npos) << opened();
  EXPECT_TRUE(agent::_last_app.get("name").is_null());
  EXPECT_EQ(agent::_last_app.get_str("pkg"), "com.x");
  EXPECT_EQ(agent::_last_app.get_num("at"), 5.0);
  // TearDown does not touch the last app, so the test clears what it stored.
  agent::_last_app.reset();
}

TEST_F(Links, SearchWebOffersNumberedTitles) {
  WEB_RESULTS_FN = [](const std::string&, int limit) {
    EXPECT_EQ(limit, 5);
    // Titles come as the page wrote them: the offer decodes them once, before the cut.
    return std::vector<Source>{{"Tom &amp; Jerry &amp;amp; friends", "https://a.in/1"},
                               {std::string(69, 'x') + "&amp;yz", "https://b.in/2"}};
  };
  // "&amp;amp;" comes out as "&amp;", which shows one decoding and not two. The second title
  // decodes to 72 characters, and the cut at 70 leaves the 69 x and the "&".
  EXPECT_EQ(search_web("cartoons"), "Which one shall I open? 1) Tom & Jerry &amp; friends   2) " + std::string(69, 'x') +
                                        "&   -- say the number.");
  agent::ChoicePending p = agent::choices()->pending();
  EXPECT_EQ(p.kind, "site");
  EXPECT_EQ(p.data, json::array({"https://a.in/1", "https://b.in/2"}));

  WEB_RESULTS_FN = [](const std::string&, int) -> std::vector<Source> { throw std::runtime_error("offline"); };
  // The search failure is told on the console only, so the output is captured to find its line;
  // the reply itself is that of a plain Google search.
  testing::internal::CaptureStdout();
  EXPECT_EQ(search_web("cartoons"), "Searched Google for: cartoons");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[search_web] runtime_error: offline"), std::string::npos);
  WEB_RESULTS_FN = [](const std::string&, int) { return std::vector<Source>{}; };
  EXPECT_EQ(search_web("cartoons"), "Searched Google for: cartoons");
}

// A Google search opens its page through PC control, which writes its lines once, from the tool,
// called straight, or as the web search's fallback when no result came.
TEST_F(Links, EveryGoogleSearchOpensTheBrowserTracedOnce) {
  base::testing::TempDir dir;
  base::testing::ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  seams::Scoped<seams::WebSkill> face(seams::web);
  agent::ToolTable tools;
  wiring::Registry r(tools);
  wire(r);
  WEB_RESULTS_FN = [](const std::string&, int) { return std::vector<Source>{}; };
  const std::vector<std::string> opened = {"-> pc.open_in_browser ('https://www.google.com/search?q=lofi', 'google')",
                                           "<- pc.open_in_browser  N.Ns  True"};
  // One way to reach the Google search, with a name that tells in a failure message which way it
  // was.
  struct Road {
    const char* name;
    std::function<std::string()> run;
  } roads[] = {
      {"the tool", [&] { return tools.call("google_search", {{"query", "lofi"}}); }},
      {"called straight", [] { return google_search("lofi"); }},
      {"the web search without results", [&] { return tools.call("search_web", {{"query", "lofi"}}); }},
  };
  for (const Road& road : roads) {
    // A new log for each road, so that the calls of an earlier one are not counted again.
    trace::testing::fresh(dir / "trace.log");
    EXPECT_EQ(road.run(), "Searched Google for: lofi") << road.name;
    // The whole list is compared, so a second pair of lines fails the test just as a missing one
    // does.
    EXPECT_EQ(trace::testing::calls_of({"pc.open_in_browser"}), opened) << road.name;
  }
}

}  // namespace
}  // namespace web
