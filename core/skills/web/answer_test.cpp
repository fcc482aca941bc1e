// The spoken web answer over scripted search pages, Gemini and Groq.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "base/json.h"
#include "core/agent/frame.h"
#include "core/agent/reply_lang.h"
#include "core/agent/services_face.h"
#include "core/skills/web/web.h"
#include "settings/paths.h"
#include "tests/fakes/cloud_replies.h"
#include "tests/testing/assistant.h"

namespace web {
namespace {

using fakes::Reply;

Reply html(std::string body) { return Reply{200, std::move(body), "text/html", {}, {}}; }
using fakes::groq_text;
std::string ddg(const std::vector<std::tuple<std::string, std::string, std::string>>& rows) {
  std::string s;
  for (const auto& [href, title, snippet] : rows) {
    s += R"(<a rel="x" class="result__a" href=")" + href + R"(">)" + title + "</a>";
    if (!snippet.empty()) s += R"(<a class="result__snippet" href="y">)" + snippet + "</a>";
  }
  return s;
}
std::string article(size_t chars) { return "<p>" + std::string(chars, 'w') + "</p>"; }

class Answer : public ::testing::Test, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    start({.gemini_key = "AIza-web-answer-key-0000"});
    for (const char* k : {"DUCKDUCKGO_BASE_URL", "BING_BASE_URL", "GOOGLE_NEWS_BASE_URL"}) env(k, web.base());
    web.handle([this](const fakes::Recorded& r) {
      std::lock_guard<std::mutex> g(mu);
      auto it = pages.find(r.path);
      return it == pages.end() ? Reply::text(404, "none") : it->second;
    });
    _reset_hits();
    _reset_subject();
    _reset_clients();
    SLEEP_FN = [](double) {};
    agent::_current.reset();
    agent::_last_web.reset();
    std::error_code ec;
    std::filesystem::remove(paths::memory("lang.json"), ec);
  }
  void TearDown() override {
    SLEEP_FN = nullptr;
    agent::_current.reset();
    agent::_last_web.reset();
    _reset_clients();
    std::error_code ec;
    std::filesystem::remove(paths::memory("lang.json"), ec);
    stop();
  }
  void page(const std::string& path, Reply r) {
    std::lock_guard<std::mutex> g(mu);
    pages[path] = std::move(r);
  }
  std::vector<fakes::Recorded> asked(const std::string& path) {
    std::vector<fakes::Recorded> out;
    for (auto& r : web.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  // Three gold results, the first two with readable pages.
  void gold_pages() {
    page("/html/", html(ddg({{web.base() + "/p1", "Gold Rate Today", "22K gold 7,000"},
                             {web.base() + "/p2", "Gold in India", "24K gold 7,600"},
                             {web.base() + "/youtube.com/watch", "Gold video", "video"}})));
    page("/p1", html(article(400)));
    page("/p2", html(article(299)));  // too short to count
  }
  std::string system_of(size_t i) { return gem.requests().at(i).body["systemInstruction"]["parts"][0]["text"]; }

  fakes::ScriptedHttp web;
  std::mutex mu;
  seams::Scoped<seams::Services> services_face{seams::services};
  std::map<std::string, Reply> pages;
};

TEST_F(Answer, EarlyRepliesTouchNothing) {
  EXPECT_EQ(web_answer(" a "), "What should I look up, sir?");
  EXPECT_EQ(web_answer("aaj ka mausam kaisa hai"), "Which city's weather, sir?");
  EXPECT_EQ(web.count(), 0u);
  EXPECT_FALSE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(agent::_last_web.get_str("query"), "");
}

TEST_F(Answer, AnsweredFromTheNotesAndRemembered) {
  gold_pages();
  gem.push(fakes::gemini_text("Gold is 7,000 rupees today, says Gold Rate Today [1] https://x.in/a."));
  EXPECT_EQ(web_answer("sone ka ret kya hai"), "Gold is 7,000 rupees today, says Gold Rate Today");
  ASSERT_EQ(gem.count(), 1u);
  std::string prompt = gem.requests()[0].all_text();
  EXPECT_EQ(prompt.rfind("Question: sone ka ret kya hai\n(Searched for: gold rate India today)\n\nSEARCH RESULTS:", 0), 0u)
      << prompt;
  EXPECT_NE(prompt.find("- Gold in India (127.0.0.1:" + std::to_string(web.port()) + "): 24K gold 7,600"), std::string::npos);
  EXPECT_NE(prompt.find("\n\nPAGE 1: Gold Rate Today (127.0.0.1:"), std::string::npos);
  EXPECT_EQ(prompt.find("PAGE 2"), std::string::npos);
  EXPECT_TRUE(asked("/youtube.com/watch").empty());  // a video site is never read
  std::string system = system_of(0);
  EXPECT_NE(system.find("You are Vantorix, the user's assistant."), std::string::npos);
  EXPECT_TRUE(system.ends_with("assistant."));

  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(agent::_last_web.get_str("query"), "gold rate India today");
  EXPECT_EQ(agent::_last_web.get("sources"), json::array({json::array({"Gold Rate Today", web.base() + "/p1"})}));
  EXPECT_EQ(_fresh_subject("web"), "gold");
}

TEST_F(Answer, TheUsersOwnNumbersWinOverInventedOnes) {
  page("/html/", html(""));
  agent::_current.set("text", "22 carat sone ka rate");
  (void)web_answer("gold price 2023");
  ASSERT_FALSE(asked("/html/").empty());
  EXPECT_EQ(asked("/html/").back().query, "q=22%20carat%20gold%20rate%20India%20today&kl=in-en");
  agent::_current.set("text", "sone ka rate batao");  // no number said: the model's question stands
  (void)web_answer("gold rate 2025");
  EXPECT_EQ(asked("/html/").back().query, "q=gold%20rate%202025%20India&kl=in-en");
  agent::_current.set("text", "22 carat sone ka rate");
  (void)_web_answer_q("gold price 2023", "forced words");
  EXPECT_NE(asked("/html/").back().query.find("q=forced%20words"), std::string::npos);
  (void)web_answer("gold price 2023");  // the forced query ended with its call
  EXPECT_NE(asked("/html/").back().query.find("22%20carat"), std::string::npos);
}

TEST_F(Answer, NothingFoundIsSaidAndTheLastAnswerKept) {
  agent::_last_web.update(json{{"query", "older"}, {"sources", json::array()}, {"at", 1.0}});
  page("/html/", html("<html>nothing</html>"));
  EXPECT_EQ(web_answer("petrol ka ret batao"),
            "I could not get anything from the internet search just now, sir. Please try again in a minute.");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(agent::_last_web.get_str("query"), "older");
  EXPECT_EQ(gem.count(), 0u);
}

TEST_F(Answer, GroqStandsInAndBothFailingIsSaid) {
  gold_pages();
  env("GROQ_API_KEY", "gsk-web-answer-test-key-0000");
  gem.push(fakes::gemini_error(503, "UNAVAILABLE", "busy"));
  groq.push(groq_text("  Gold is 7,000 rupees.  "));
  testing::internal::CaptureStdout();
  EXPECT_EQ(web_answer("gold rate India today"), "Gold is 7,000 rupees.");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[web] gemini failed: ServiceError: 503 UNAVAILABLE"), std::string::npos) << out;
  EXPECT_EQ(groq.requests().back().json_body()["max_tokens"], 1500);

  gem.push(fakes::gemini_text("   "));
  groq.push(fakes::groq_error(500, "down"));
  groq.push(fakes::groq_error(500, "down"));
  groq.push(fakes::groq_error(500, "down"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(web_answer("gold rate India today"),
            "I found results for gold rate india today, but could not read them out just now, sir.");
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("[web] gemini failed"), std::string::npos);  // a blank answer is no failure
  EXPECT_NE(out.find("[web] groq failed:"), std::string::npos);
  EXPECT_EQ(agent::_last_web.get_str("query"), "gold rate india today");
}

TEST_F(Answer, ReplyLanguageAddsItsSentence) {
  gold_pages();
  agent::_set_reply_lang("hinglish");
  gem.push(fakes::gemini_text("Gold 7000 hai."));
  (void)web_answer("gold rate");
  EXPECT_TRUE(system_of(0).ends_with(
      "assistant. The user asked for Hinglish: reply in natural Hinglish written in Roman letters."));
  agent::_set_reply_lang("tamil");
  gem.push(fakes::gemini_text("Gold 7000."));
  (void)web_answer("gold rate");
  EXPECT_TRUE(system_of(1).ends_with("the user's assistant."));
  EXPECT_EQ(gem.requests()[1].key, "AIza-web-answer-key-0000");
}

TEST_F(Answer, NewsQuestionsAreAnsweredFromTheHeadlines) {
  page("/rss/search", Reply{200,
                            "<rss><item><title>Win at Eden</title><pubDate>Tue, 17 Mar 2026 08:00:00 GMT</pubDate></item>"
                            "</rss>",
                            "application/rss+xml", {}, {}});
  Notes n = _web_notes("cricket news India today");
  EXPECT_EQ(n.notes, (std::vector<std::string>{"NEWS HEADLINES (Google News India, newest first):",
                                               "- Win at Eden (17 Mar 2026 08:00)"}));
  EXPECT_EQ(n.sources, (Sources{{"Google News", web.base() + "/"}}));
  EXPECT_EQ(n.engine, "googlenews");
  EXPECT_TRUE(asked("/html/").empty());
  // A failing feed is logged and the question searched like any other.
  page("/rss/search", Reply::text(500, "down"));
  page("/html/", html(ddg({{web.base() + "/p1", "Cricket", "score"}})));
  testing::internal::CaptureStdout();
  n = _web_notes("cricket news India today");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[web] google news failed:"), std::string::npos);
  EXPECT_EQ(n.notes.front(), "SEARCH RESULTS:");
}

TEST_F(Answer, LiveSearchBoxAndItsQuickAnswer) {
  std::vector<std::string> read;
  auto hits = [this] {
    return json::array({json::array({"Weather Delhi", web.base() + "/w1", "hot"}), json::array({"Forecast", web.base() + "/w2", ""})});
  };
  services_face->search = [&](const std::string&) {
    return json{{"answer", " 32 °C, sunny "}, {"hits", hits()}, {"engine", "bing"}};
  };
  services_face->read_page = [&](const std::string& url) {
    read.push_back(url);
    return std::string(300, 'r');
  };
  Notes n = _web_notes("delhi weather today");
  EXPECT_EQ(n.notes.front(), "LIVE SEARCH ANSWER BOX (the search engine's own up-to-date answer):\n32 °C, sunny");
  EXPECT_EQ(n.engine, "live-bing");
  EXPECT_EQ(n.sources, (Sources{{"Weather Delhi", web.base() + "/w1"}}));
  EXPECT_EQ(web.count(), 0u);  // the quick answer reads no page
  EXPECT_TRUE(read.empty());

  // Without a figure in the box the pages are read; the browser reads what plain fetches missed.
  services_face->search = [&](const std::string&) { return json{{"answer", "sunny"}, {"hits", hits()}}; };
  n = _web_notes("delhi weather today");
  ASSERT_EQ(n.sources.size(), 2u);
  EXPECT_EQ(n.sources[0].url, web.base() + "/w1");
  EXPECT_EQ(read, (std::vector<std::string>{web.base() + "/w1", web.base() + "/w2"}));
  EXPECT_EQ(n.engine, "live-");
  EXPECT_NE(n.notes.back().find("PAGE 2: Forecast"), std::string::npos);

  // A failing browser is logged and the scraped search takes over.
  services_face->search = [](const std::string&) -> json { throw std::runtime_error("browser gone"); };
  page("/html/", html(ddg({{web.base() + "/w3", "Delhi weather", "hot"}})));
  testing::internal::CaptureStdout();
  n = _web_notes("delhi weather today");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[web] live search failed: runtime_error: browser gone"),
            std::string::npos);
  EXPECT_EQ(n.sources, (Sources{{"Delhi weather", web.base() + "/w3"}}));
}

}  // namespace
}  // namespace web
