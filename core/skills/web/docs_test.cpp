// Note files, the document tool over scripted search pages and models, and saved web answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "core/agent/frame.h"
#include "core/skills/web/web.h"
#include "platform/fake/desktop_fake.h"
#include "tests/fakes/cloud_replies.h"
#include "tests/testing/assistant.h"

namespace web {
namespace {

namespace fs = std::filesystem;
using fakes::Reply;

Reply html(std::string body) { return Reply{200, std::move(body), "text/html", {}, {}}; }
using fakes::groq_text;
// Builds answers of an exact word count, so tests can sit right on the 40-word limit of the
// writer.
std::string words(int n, const std::string& w = "word") {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + w;
  return s;
}
// Binary mode keeps "\r\n" as it is on disk, which the line-end checks depend on.
std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs the document code against a scripted web server and scripted models. Tests fill pages and
// the model queues first, then call the code and inspect the saved files and recorded requests.
// The notes folder is temporary and the clock stands still, so file names can be compared exactly.
class Docs : public ::testing::Test, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    start({.gemini_key = "AIza-web-docs-key-0000"});
    env("DUCKDUCKGO_BASE_URL", web.base());
    env("NOTES_DIR", (notes.path() / "Notes").string());
    env("TZ", "UTC");
    // Replies are looked up by path without the query, so "/html/" answers any search. A path
    // nobody set gives 404, which is how a test makes the search fail.
    web.handle([this](const fakes::Recorded& r) {
      // The handler and the test body share pages, so both sides take this lock.
      std::lock_guard<std::mutex> g(mu);
      auto it = pages.find(r.path);
      return it == pages.end() ? Reply::text(404, "none") : it->second;
    });
    _reset_clients();
    _reset_subject();
    agent::_current.reset();
    // With TZ set to UTC, this makes every note name end in "2026-03-17 0945".
    agent::NOW_FN = [] { return 1773740700.0; };  // 2026-03-17 09:45 UTC
  }
  void TearDown() override {
    // The clock hook is global and would otherwise stay frozen for tests that run later.
    agent::NOW_FN = nullptr;
    agent::_current.reset();
    _reset_clients();
    stop();
  }
  // Setting a path again replaces its reply, which lets one test serve two different result pages
  // in turn.
  void page(const std::string& path, Reply r) {
    std::lock_guard<std::mutex> g(mu);
    pages[path] = std::move(r);
  }
  std::vector<fs::path> files() {
    std::vector<fs::path> out;
    // With an error code a missing folder yields an empty list instead of an exception; the folder
    // does not exist until the first note is saved.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(notes.path() / "Notes", ec)) out.push_back(e.path());
    return out;
  }
  std::string prompt(size_t i) { return gem.requests().at(i).all_text(); }

  base::testing::TempDir notes;
  fakes::ScriptedHttp web;
  std::mutex mu;
  std::map<std::string, Reply> pages;
};

// The cases cover a topic with nothing usable, symbols between words, Devanagari, whose vowel
// signs do not count as word characters, and a cut after exactly 60 characters: five groups of
// eleven plus "abcde".
TEST_F(Docs, NoteFilesAreNamedFromTheTopicAndWrittenWithCrLf) {
  struct Case {
    const char* topic;
    const char* name;
  } cases[] = {
      {"?!...", "Note 2026-03-17 0945.txt"},
      {"Solar / Wind:   Power?", "Solar Wind Power 2026-03-17 0945.txt"},
      {"हिंदी निबंध", "हद नबध 2026-03-17 0945.txt"},
      {"abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij",
       "abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcde 2026-03-17 0945.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(fs::path(_save_note(c.topic, "x")).filename().string(), c.name) << c.topic;
  EXPECT_EQ(read(_save_note("three", "a\nb\nc")), "a\r\nb\r\nc\r\n");
  // One line end is added even when the text already has its own, so this file ends in two.
  EXPECT_EQ(read(_save_note("ends", "a\n")), "a\r\n\r\n");

  // A plain file stands where a parent folder is needed, so creating the folder must fail.
  std::ofstream(notes.path() / "file") << "x";
  env("NOTES_DIR", (notes.path() / "file" / "sub").string());
  EXPECT_THROW(_save_note("x", "y"), std::exception);
}

TEST_F(Docs, ADocumentFromTheWebWithItsSources) {
  // Page B has no snippet, so it is missing from the snippet notes but can still become a source
  // once its page is read.
  page("/html/", html(R"(<a rel="x" class="result__a" href=")" + web.base() + R"(/a">Page A</a><a class="result__snippet" href="y">about A</a>)" +
                      R"(<a rel="x" class="result__a" href=")" + web.base() + R"(/b">Page B</a>)" +
                      R"(<a rel="x" class="result__a" href=")" + web.base() + R"(/c">Page C</a><a class="result__snippet" href="y">about C</a>)"));
  // The three lengths test the limits: 400 characters is just enough, 3000 is cut to 2500, and 399
  // is too short, so page C gives only its snippet.
  page("/a", html("<p>" + std::string(400, 'a') + "</p>"));
  page("/b", html("<p>" + std::string(3000, 'b') + "</p>"));
  page("/c", html("<p>" + std::string(399, 'c') + "</p>"));
  // The reply reports 54 words: "##", the two title words, "**Intro**", 48 fillers, "*" and
  // "point".
  gem.push(fakes::gemini_text("## GLOBAL WARMING\n\n\n\n**Intro** " + words(48) + "\n* point"));
  std::string reply = write_document("  global warming. ", json(5000), " HINDI ");
  EXPECT_EQ(reply, "Done, sir. I wrote about 54 words on Global Warming in Notepad, from 2 web sources.");
  std::string p = prompt(0);
  EXPECT_NE(p.find("about 1500 words"), std::string::npos);
  EXPECT_NE(p.find("Write in Hindi, in Devanagari script."), std::string::npos);
  EXPECT_NE(p.find("RESEARCH NOTES:\nSEARCH SNIPPETS:\n\n- Page A: about A\n\n- Page C: about C\n\nSOURCE 1: Page A ("),
            std::string::npos)
      << p;
  EXPECT_NE(p.find("SOURCE 2: Page B (" + web.base() + "/b)\n" + std::string(2500, 'b')), std::string::npos);
  // Together with the check above, this proves the cut falls at exactly 2500 characters.
  EXPECT_EQ(p.find(std::string(2501, 'b')), std::string::npos);

  auto saved = files();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].filename().string(), "global warming 2026-03-17 0945.txt");
  std::string body = read(saved[0]);
  EXPECT_EQ(body.rfind("GLOBAL WARMING\r\n\r\nIntro word", 0), 0u) << body;
  EXPECT_TRUE(body.ends_with("\r\n- point\r\n\r\n\r\nSOURCES\r\n1. Page A - " + web.base() + "/a\r\n2. Page B - " + web.base() +
                             "/b\r\n"))
      << body;
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(_fresh_subject("write"), "global warming");
}

TEST_F(Docs, ResearchSkipsSocialSitesAndReadsAtMostSixPages) {
  std::string page_list;
  for (int i = 1; i <= 8; ++i) {
    std::string path = "/r" + std::to_string(i);
    page_list += R"(<a rel="x" class="result__a" href=")" + web.base() + path + R"(">R)" + std::to_string(i) +
                 R"(</a><a class="result__snippet" href="y">s)" + std::to_string(i) + "</a>";
    // The first five pages fail and the sixth works. Pages seven and eight would work too, but
    // only six candidates are fetched and failures are not replaced.
    page(path, i <= 5 ? Reply::text(500, "broken") : html("<p>" + std::string(400, 'x') + "</p>"));
  }
  page("/html/", html(page_list));
  auto [notes, sources] = _web_research("topic");
  EXPECT_EQ(sources, (Sources{{"R6", web.base() + "/r6"}}));  // the seventh is never read
  // The heading, eight snippets and the one page that could be read.
  EXPECT_EQ(notes.size(), 1u + 8u + 1u);
  std::vector<fakes::Recorded> got = web.requests();
  EXPECT_TRUE(std::ranges::none_of(got, [](const fakes::Recorded& r) { return r.path == "/r7" || r.path == "/r8"; }));

  // Addresses of video and social sites are never fetched (these all stay on the loopback fake).
  std::string yt = web.base() + "/youtube.com/watch", pin = web.base() + "/in.pinterest.com/pin";
  page("/youtube.com/watch", html("<p>" + std::string(400, 'v') + "</p>"));
  // Three hits are enough to keep the second search from starting. No page may be read, so the
  // sources fall back to hits with a snippet, which leaves out "Thread".
  page("/html/", html(R"(<a rel="x" class="result__a" href=")" + yt + R"(">Video</a><a class="result__snippet" href="y">v</a>)" +
                      R"(<a rel="x" class="result__a" href=")" + web.base() + R"(/reddit.com/r">Thread</a>)" +
                      R"(<a rel="x" class="result__a" href=")" + pin + R"(">Pin</a><a class="result__snippet" href="y">p</a>)"));
  std::tie(notes, sources) = _web_research("other topic");
  EXPECT_EQ(notes, (std::vector<std::string>{"SEARCH SNIPPETS:", "- Video: v", "- Pin: p"}));
  EXPECT_EQ(sources, (Sources{{"Video", yt}, {"Pin", pin}}));
  got = web.requests();
  EXPECT_TRUE(std::ranges::none_of(got, [](const fakes::Recorded& r) { return r.path == "/youtube.com/watch"; }));
}

TEST_F(Docs, WithoutResearchAndThroughGroq) {
  env("GROQ_API_KEY", "gsk-web-docs-test-key-0000");
  gem.push(fakes::gemini_text(words(39)));  // too short: Groq is asked
  groq.push(groq_text(words(40)));
  // A word count that is no number becomes 450, and an unknown language becomes English.
  EXPECT_EQ(write_document("iPhone 15", json("abc"), "urdu"),
            "Done, sir. I wrote about 40 words on iPhone 15 in Notepad, from my own knowledge -- the web search did not "
            "answer.");
  EXPECT_NE(prompt(0).find("about 450 words"), std::string::npos);
  EXPECT_NE(prompt(0).find("Write in clear, simple English.\n"), std::string::npos);
  EXPECT_NE(prompt(0).find("RESEARCH NOTES:\n(none -- no web results)"), std::string::npos);
  // 2.2 times 450 is 990, plus the reserve of 400.
  EXPECT_EQ(groq.requests().back().json_body()["max_tokens"], 1390);
  auto saved = files();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(read(saved[0]).ends_with("word\r\n\r\n\r\n(Written without web sources -- the online search did not answer.)\r\n"));
}

TEST_F(Docs, LengthsTopicsAndFailures) {
  // Too small is raised to 80, zero means the default, and a normal value passes unchanged.
  for (auto [given, want] : std::vector<std::pair<json, int>>{{json(10), 80}, {json(0), 450}, {json(700), 700}}) {
    gem.push(fakes::gemini_text(words(45)));
    (void)write_document("cricket", given);
    EXPECT_NE(prompt(gem.count() - 1).find("about " + std::to_string(want) + " words"), std::string::npos) << given;
  }
  EXPECT_EQ(write_document(" . ", json(450)), "Which topic should I write about, sir?");

  env("GEMINI_API_KEY", std::string());
  // The writer keeps the key it was built with, so the emptied key shows only after the clients
  // are dropped.
  _reset_clients();
  size_t before = files().size();
  testing::internal::CaptureStdout();
  EXPECT_EQ(write_document("cricket", json(450)),
            "I could not write it right now -- the AI service did not answer. Please try again in a minute, sir.");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[write] gemini failed:"), std::string::npos);
  EXPECT_NE(out.find("[write] groq failed:"), std::string::npos);
  // A failed write must not leave an empty note behind.
  EXPECT_EQ(files().size(), before);

  env("GEMINI_API_KEY", "AIza-web-docs-key-0000");
  _reset_clients();
  std::ofstream(notes.path() / "file") << "x";
  env("NOTES_DIR", (notes.path() / "file" / "sub").string());
  gem.push(fakes::gemini_text(words(45)));
  testing::internal::CaptureStdout();
  // The model did answer here, so the user hears that only the saving went wrong.
  EXPECT_EQ(write_document("cricket", json(450)), "I wrote it, but could not save the file, sir.");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[write] save failed:"), std::string::npos);
}

TEST_F(Docs, AWebAnswerSavedAsANote) {
  std::string path = _web_note("sone ka ret kya hai", "Gold is 7,000 rupees.", {{"Site A", "https://a.in/x"}, {"Site B", "https://b.in/"}});
  EXPECT_EQ(fs::path(path).filename().string(), "gold rate India today 2026-03-17 0945.txt");
  EXPECT_EQ(read(path), "GOLD RATE INDIA TODAY\r\n17 March 2026\r\n\r\nGold is 7,000 rupees.\r\n\r\n\r\nSOURCES\r\n"
                        "1. Site A - https://a.in/x\r\n2. Site B - https://b.in/\r\n");
  // Without sources the whole SOURCES block is missing, not just its entries.
  EXPECT_EQ(read(_web_note("ye", "Nothing.", {})), "YE\r\n17 March 2026\r\n\r\nNothing.\r\n");
}

TEST_F(Docs, NotesOpenInTheEditorOutsideTests) {
  auto progs = std::make_shared<platform::FakePrograms>();
  platform::set_programs(progs);
  _open_note("/tmp/n.txt");  // the test mode starts nothing
  EXPECT_TRUE(progs->calls().empty());
  env("VANTORIX_TEST", std::string());
  _open_note("/tmp/n.txt");
  progs->fail_start = true;
  _open_note("/tmp/m.txt");
  // The first call left no trace because test mode was on, and the start that failed is not
  // recorded; only its fallback to open is.
  EXPECT_EQ(progs->calls(), (std::vector<std::string>{"start notepad /tmp/n.txt", "open /tmp/m.txt"}));
  platform::set_programs(nullptr);
}

}  // namespace
}  // namespace web
