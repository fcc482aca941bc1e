#include "core/services/live_search.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "core/pc/pc.h"
#include "core/pc/testing/headless_chromium.h"
#include "settings/testing/scoped_settings.h"
#include "tests/fakes/script_http.h"
#include "tests/fakes/tcp_listener.h"

namespace {

using live_search::Hit;
using live_search::Result;

double now_s() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Leaves the module as a fresh process has it: no link, no browser of ours, no down time.
void reset_module() {
  live_search::stop();
  live_search::STATE().down_until = 0.0;
  live_search::SEARCH_FN = nullptr;
  live_search::READ_FN = nullptr;
  live_search::PORT = 9445;
  live_search::PAGE_WAIT = 6.0;
}

TEST(LiveSearchLinks, RealUrl) {
  config::testing::ScopedSettings settings;
  settings.fresh({"BING_DOMAIN"});
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"https://www.bing.com/ck/a?!&&p=5d1&u=a1aHR0cHM6Ly9leGFtcGxlLm9yZy9hP3g9MQ&ntb=1", "https://example.org/a?x=1"},
      // URL-safe alphabet and UTF-8 in the address
      {"https://www.bing.com/ck/a?u=a1aHR0cHM6Ly_kvovjgYguanAvw7w", "https://例え.jp/ü"},
      {"https://www.bing.com/ck/a?u=zzaHR0cHM6Ly9leGFtcGxlLm9yZw", ""},  // not "a1": the hit goes
      {"https://www.bing.com/ck/a?u=&p=1", ""},                          // an empty member is absent
      {"https://www.bing.com/ck/a?u=a1%%%", ""},                          // does not decode
      {"https://www.bing.com/ck/a", ""},
      {"https://duckduckgo.com/l/?uddg=x", "https://duckduckgo.com/l/?uddg=x"},
      {"https://example.com/page", "https://example.com/page"},
  };
  for (const Case& k : cases) EXPECT_EQ(live_search::_real_url(k.in), k.want) << k.in;
}

TEST(LiveSearchLinks, PageAddresses) {
  config::testing::ScopedSettings settings;
  settings.fresh({"BING_BASE_URL", "DUCKDUCKGO_START_BASE_URL"});
  EXPECT_EQ(live_search::_page_url("bing", "sone ka rate/today ü"),
            "https://www.bing.com/search?q=sone%20ka%20rate/today%20%C3%BC&cc=IN&setlang=en-IN");
  EXPECT_EQ(live_search::_page_url("duckduckgo", "a&b=c~d_e.f-g"),
            "https://duckduckgo.com/?q=a%26b%3Dc~d_e.f-g&kl=in-en&ia=web");
  settings.set("bing_base_url", "http://127.0.0.1:9/");
  EXPECT_EQ(live_search::_page_url("bing", "x"), "http://127.0.0.1:9/search?q=x&cc=IN&setlang=en-IN");
}

class LiveSearchGate : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_module();
    // A port that takes connections and never answers: any use of the browser would hang there.
    live_search::PORT = quiet.port();
  }
  void TearDown() override { reset_module(); }
  fakes::TcpListener quiet{"127.0.0.1"};
};

TEST_F(LiveSearchGate, TestModeAndDownTimeTouchNothing) {
  const long long id = live_search::STATE().id;
  {
    base::testing::ScopedEnv test("VANTORIX_TEST", "yes");
    EXPECT_EQ(live_search::search("x"), Result{});
    EXPECT_EQ(live_search::read_page("http://example.com"), "");
  }
  base::testing::ScopedEnv live("VANTORIX_TEST", std::nullopt);
  live_search::STATE().down_until = now_s() + 60;
  EXPECT_EQ(live_search::search("x"), Result{});
  EXPECT_EQ(live_search::read_page("http://example.com"), "");
  EXPECT_EQ(live_search::STATE().id, id);  // no command went out
  EXPECT_FALSE(live_search::STATE().proc);
}

TEST_F(LiveSearchGate, HooksAnswerEvenInTestMode) {
  base::testing::ScopedEnv test("VANTORIX_TEST", "1");
  live_search::SEARCH_FN = [](const std::string& q) { return Result{"a " + q, {{"t", "http://u", "s"}}, "bing"}; };
  live_search::READ_FN = [](const std::string& u) { return "page " + u; };
  EXPECT_EQ(live_search::search("q").answer, "a q");
  EXPECT_EQ(live_search::read_page("http://x", 1, 2), "page http://x");
}

TEST_F(LiveSearchGate, NoBrowserInstalledRestsForAMinute) {
  base::testing::ScopedEnv live("VANTORIX_TEST", std::nullopt);
  base::testing::TempDir empty;
  base::testing::ScopedEnv path("PATH", empty.path().string());
  if (!live_search::_chrome_path().empty()) GTEST_SKIP() << "a browser is installed outside PATH";
  {
    fakes::TcpListener closed("127.0.0.1");
    live_search::PORT = closed.port();
  }  // nothing listens there now
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(live_search::search("x"), Result{});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[live search] runtime_error: Chrome is not installed"), std::string::npos) << out;
  EXPECT_NE(out.find("[live search restart] runtime_error: Chrome is not installed"), std::string::npos) << out;
  EXPECT_NEAR(live_search::STATE().down_until.load(), now_s() + 60, 5);
  EXPECT_FALSE(live_search::STATE().proc);

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(live_search::read_page("http://example.com"), "");
  EXPECT_EQ(live_search::search("y"), Result{});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // skipped, not retried
}

// ---- result pages and page reads in a real headless browser, the engines' pages served here

std::string bing_hit(const std::string& href, const std::string& title, const std::string& snippet) {
  return "<li class=\"b_algo\"><h2><a href=\"" + href + "\">" + title + "</a></h2><div class=\"b_caption\"><p>" +
         snippet + "</p></div></li>";
}
std::string ddg_hit(const std::string& href, const std::string& title, const std::string& snippet) {
  return "<article data-testid=\"result\"><h2><a data-testid=\"result-title-a\" href=\"" + href + "\">" + title +
         "</a></h2><div data-result=\"snippet\">" + snippet + "</div></article>";
}
std::string html(const std::string& body) { return "<!doctype html><html><body>" + body + "</body></html>"; }

class LiveSearchBrowser : public pc::testing::HeadlessChromium {
 protected:
  void SetUp() override {
    HeadlessChromium::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    reset_module();
    settings.fresh({"BING_BASE_URL", "DUCKDUCKGO_START_BASE_URL", "BING_DOMAIN"});
    settings.set("bing_base_url", srv.base());
    settings.set("duckduckgo_start_base_url", srv.base());
    live_search::PORT = port_;
    live_search::PAGE_WAIT = 1.5;
    srv.handle([this](const fakes::Recorded& r) {
      std::lock_guard<std::mutex> g(pages_mu);
      std::string body = r.path == "/search" ? bing : r.path == "/" ? ddg : r.path == "/article" ? article : "";
      return fakes::Reply{200, body, "text/html; charset=utf-8", {}, {}};
    });
  }
  void TearDown() override {
    reset_module();
    HeadlessChromium::TearDown();
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : srv.requests())
      if (r.path != "/favicon.ico") out.push_back(r.path);
    return out;
  }

  base::testing::ScopedEnv live{"VANTORIX_TEST", std::nullopt};
  config::testing::ScopedSettings settings;
  fakes::ScriptedHttp srv;
  // The pages the fake engines serve (the server's thread reads them).
  void serve(std::string b, std::string d = html("")) {
    std::lock_guard<std::mutex> g(pages_mu);
    bing = std::move(b);
    ddg = std::move(d);
  }
  std::mutex pages_mu;
  std::string bing = html("<ol id=\"b_results\"></ol>"), ddg = html(""), article;
};

TEST_F(LiveSearchBrowser, BingHitsAndAnswerBox) {
  serve(html("<ol id=\"b_results\"><li class=\"b_ans\">  Gold   rate\n today  </li>" +
              bing_hit("https://www.bing.com/ck/a?!&amp;&amp;p=1&amp;u=a1aHR0cHM6Ly9leGFtcGxlLm9yZy9hP3g9MQ&amp;ntb=1",
                       " Tracked  hit ", "Snippet\n   one") +
              bing_hit("https://www.bing.com/ck/a?u=zzbm9wZQ", "Undecodable", "x") + bing_hit("https://e.com/2", "", "no title") +
              bing_hit("mailto:a@b.c", "Mail", "x") + bing_hit("https://e.com/3", "Direct", "") +
              "<li class=\"b_algo\"><h3>no link</h3></li>" + bing_hit("https://e.com/4", "Fourth", "four") + "</ol>"));
  Result r = live_search::search("gold rate");
  EXPECT_EQ(r.engine, "bing");
  EXPECT_EQ(r.answer, "Gold rate today");
  EXPECT_EQ(r.hits, (std::vector<Hit>{{"Tracked hit", "https://example.org/a?x=1", "Snippet one"},
                                       {"Direct", "https://e.com/3", ""},
                                       {"Fourth", "https://e.com/4", "four"}}));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/search"}));  // enough hits: DuckDuckGo is not asked
  EXPECT_EQ(srv.requests().at(0).query, "q=gold%20rate&cc=IN&setlang=en-IN");
  EXPECT_FALSE(live_search::STATE().proc);  // the browser on the port was taken over, not started
}

TEST_F(LiveSearchBrowser, FallsBackToDuckDuckGoOnlyForItsHits) {
  // One Bing hit, no DuckDuckGo hit: Bing's result stands, DuckDuckGo's answer box is not used.
  const std::string one = html("<ol id=\"b_results\">" + bing_hit("https://e.com/only", "Only", "one") + "</ol>");
  serve(one, html("<div class=\"module__text\">DDG box</div>"));
  Result r = live_search::search("q");
  EXPECT_EQ(r.engine, "bing");
  EXPECT_EQ(r.answer, "");
  EXPECT_EQ(r.hits, (std::vector<Hit>{{"Only", "https://e.com/only", "one"}}));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/search", "/"}));

  serve(one, html("<div class=\"module__text\"> DDG   box </div>" + ddg_hit("https://d.com/1", "D one", "s  1") +
                  ddg_hit("https://d.com/2", "D two", "")));
  r = live_search::search("q");
  EXPECT_EQ(r.engine, "duckduckgo");
  EXPECT_EQ(r.answer, "DDG box");
  EXPECT_EQ(r.hits, (std::vector<Hit>{{"D one", "https://d.com/1", "s 1"}, {"D two", "https://d.com/2", ""}}));
  std::string ddg_query;
  for (const auto& req : srv.requests())
    if (req.path == "/") ddg_query = req.query;
  EXPECT_EQ(ddg_query, "q=q&kl=in-en&ia=web");
}

TEST_F(LiveSearchBrowser, AtMostTenHits) {
  std::string items;
  for (int i = 0; i < 12; ++i) items += bing_hit("https://e.com/" + std::to_string(i), "T" + std::to_string(i), "");
  serve(html("<ol id=\"b_results\">" + items + "</ol>"));
  Result r = live_search::search("many");
  ASSERT_EQ(r.hits.size(), 10u);
  EXPECT_EQ(r.hits.back().title, "T9");
}

TEST_F(LiveSearchBrowser, AResultPageThatForgesItsRecordGivesNoHits) {
  // The page's own script answers the reader's stringify with JSON nested 200,000 deep.
  serve(html("<script>JSON.stringify = () => '['.repeat(200000) + ']'.repeat(200000);</script>" +
             bing_hit("https://e.com/1", "One", "x")));
  Result r = live_search::search("deep");
  EXPECT_TRUE(r.hits.empty());
  EXPECT_EQ(r.answer, "");
}

TEST_F(LiveSearchBrowser, ReadsThePageTextSqueezedAndCut) {
  {
    std::lock_guard<std::mutex> g(pages_mu);
    article = html("<h1>  Title </h1>\n<p>first\tline</p>\n\n<p>second   line</p><script>document.title='x'</script>");
  }
  EXPECT_EQ(live_search::read_page(srv.base() + "/article"), "Title first line second line");
  EXPECT_EQ(live_search::read_page(srv.base() + "/article", 6.0, 11), "Title first");
  // Only web addresses are read: the machine's own files never are.
  const std::string file = (std::filesystem::temp_directory_path() / "vtx-page-read.txt").string();
  std::ofstream(file) << "secret of this machine";
  for (const std::string& url : {"file://" + file, "FILE://" + file, std::string("chrome://version"),
                                 std::string("data:text/html,<p>x</p>"), std::string("view-source:") + srv.base()})
    EXPECT_EQ(live_search::read_page(url), "") << url;
  std::filesystem::remove(file);
  EXPECT_EQ(live_search::STATE().down_until.load(), 0.0);
}

TEST_F(LiveSearchBrowser, AProtocolErrorFailsTheCommand) {
  try {
    std::lock_guard<std::mutex> g(live_search::LOCK());
    live_search::_send("No.suchMethod");
    ADD_FAILURE() << "an unknown method must fail";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("-32601"), std::string::npos) << e.what();
    EXPECT_LE(text::len(e.what()), 120u);
  }
  std::lock_guard<std::mutex> g(live_search::LOCK());
  long long before = live_search::STATE().id;
  EXPECT_EQ(live_search::_eval("1 + 2"), 3);
  EXPECT_EQ(live_search::_eval("(() => { throw new Error('boom'); })()"), nullptr);  // no value, no error
  EXPECT_EQ(live_search::STATE().id, before + 2);
}

// Our own browser: started on a free port when none answers, ended by stop.
class LiveSearchOwnBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (live_search::_chrome_path().empty()) GTEST_SKIP() << "no browser is installed";
    reset_module();
    fakes::TcpListener free_port("127.0.0.1");
    live_search::PORT = free_port.port();
  }
  void TearDown() override { reset_module(); }
  base::testing::TempDir home;
  // A cache folder that is not there yet: the program makes it.
  std::filesystem::path cache = home.path() / "user" / ".cache";
  base::testing::ScopedEnv cache_env{"XDG_CACHE_HOME", cache.string()};
  base::testing::ScopedEnv live{"VANTORIX_TEST", std::nullopt};
};

TEST_F(LiveSearchOwnBrowser, StartsKeepsItsProfileAndStops) {
  std::filesystem::permissions(home.path(), std::filesystem::perms(0755));
  {
    std::lock_guard<std::mutex> g(live_search::LOCK());
    EXPECT_EQ(live_search::_eval("navigator.userAgent"), live_search::UA);
  }
  ASSERT_TRUE(live_search::STATE().proc);
  EXPECT_EQ(live_search::_profile_dir(), (cache / "vantorix_livesearch").string());
  EXPECT_TRUE(std::filesystem::is_directory(live_search::_profile_dir()));
  // The profile and every folder made for it are this user's alone; what was there keeps its mode.
  auto mode = [](const std::filesystem::path& p) { return std::filesystem::status(p).permissions() & std::filesystem::perms::all; };
  for (const std::filesystem::path& made : {std::filesystem::path(live_search::_profile_dir()), cache, cache.parent_path()})
    EXPECT_EQ(mode(made), std::filesystem::perms::owner_all) << made;
  EXPECT_EQ(mode(home.path()), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);

  live_search::stop();
  EXPECT_FALSE(live_search::STATE().proc);
  EXPECT_FALSE(live_search::STATE().ws);
  // The browser goes with its port.
  bool gone = false;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); !gone && std::chrono::steady_clock::now() < end;) {
    try {
      live_search::_tabs();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } catch (const std::exception&) {
      gone = true;
    }
  }
  EXPECT_TRUE(gone);
  EXPECT_TRUE(std::filesystem::is_directory(live_search::_profile_dir()));  // kept for the next run
}

}  // namespace
