// Pages, result pages, the news feed and the cached search, against one scripted server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "base/base64.h"
#include "core/agent/frame.h"
#include "core/skills/web/internal.h"
#include "core/skills/web/testing/readable_oracle.h"
#include "core/skills/web/testing/result_oracle.h"
#include "core/skills/web/web.h"
#include "settings/testing/scoped_settings.h"
#include "tests/fakes/script_http.h"

namespace web {
namespace {

using fakes::Reply;

// Runs the web readers on pages from a scripted local server, or on strings directly, and checks
// both the returned text and the requests the server received. The Web fixture points the
// DuckDuckGo, Bing and news base addresses at that server and replaces the clock and the sleep, so
// cache age and request spacing are tested without waiting. A test registers its pages by path,
// calls the reader, then looks at what was asked. The one-pass parsers are also compared with
// regular-expression oracles on small pages, and run on huge unclosed ones where rescanning would
// be slow.
Reply html(std::string body, int status = 200) { return Reply{status, std::move(body), "text/html; charset=utf-8", {}, {}}; }

// The clock stands still unless a test moves it, and a sleep is only recorded, never waited out. A
// sleep does not advance the clock either, so waits can be worked out exactly from the steps a
// test adds.
class Web : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.fresh();
    for (const char* k : {"duckduckgo_base_url", "bing_base_url", "google_news_base_url"}) settings.set(k, srv.base());
    srv.handle([this](const fakes::Recorded& r) {
      // The handler looks pages up while a test may be replacing one through page(), so both take
      // the same lock. A path with no page gets a 404, which is how a test stages a missing page.
      std::lock_guard<std::mutex> g(mu);
      auto it = pages.find(r.path);
      return it == pages.end() ? Reply::text(404, "no") : it->second;
    });
    // Hits cached by an earlier test must not answer this one, and its last request must not cause
    // a wait here.
    _reset_hits();
    agent::NOW_FN = [this] { return clock; };
    SLEEP_FN = [this](double s) { slept.push_back(s); };
  }
  void TearDown() override {
    // The hooks are globals whose lambdas hold a pointer to this fixture, so they must be cleared
    // before it is destroyed.
    agent::NOW_FN = nullptr;
    SLEEP_FN = nullptr;
    _reset_hits();
  }
  void page(const std::string& path, Reply r) {
    std::lock_guard<std::mutex> g(mu);
    pages[path] = std::move(r);
  }
  // Returns copies in the order of srv.requests(), so an index counts requests to this one path
  // since the test began, not since the last call.
  std::vector<fakes::Recorded> asked(const std::string& path) {
    std::vector<fakes::Recorded> out;
    for (auto& r : srv.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  std::string url(const std::string& path) { return srv.base() + path; }

  config::testing::ScopedSettings settings;
  fakes::ScriptedHttp srv;
  std::mutex mu;
  std::map<std::string, Reply> pages;
  double clock = 10000.0;
  std::vector<double> slept;
};

// The shorter form takes p, li, h2 and h3; passing true adds h1, table cells and captions, which
// is why Big, Cap and cell appear only in the second result. Text in a bare div or span is in
// neither. Tags are removed before character references are decoded, so the written-out &lt;b&gt;
// survives as text. The pre element counts as an opening p, because only the start of the tag name
// is compared, and it runs on to the closing h3: "pre text tail" is one piece.
TEST_F(Web, PageTextKeepsTheReadableParts) {
  page("/a", html("<html><head><title>T</title><script>var p='<p>no</p>';</script></head><body>"
                  "<nav><p>menu</p></nav><h1>Big</h1><div>loose div</div><span>span</span>"
                  "<p>One <b>bold</b> &lt;b&gt; a&nbsp;&nbsp;b</p><p>x<script>bad()</script>y</p>"
                  "<table><caption>Cap</caption><tr><td>cell</td></tr></table><li>item</li><pre>pre text</pre>"
                  "<h3>tail</h3></body></html>"));
  EXPECT_EQ(_page_text(url("/a")), "One bold <b> a b x y item pre text tail");
  EXPECT_EQ(_page_text(url("/a"), 4, true), "Big One bold <b> a b x y Cap cell item pre text tail");
  auto sent = asked("/a").front();
  EXPECT_EQ(sent.header("User-Agent"), UA);
  EXPECT_EQ(sent.header("Accept-Language"), "en-US,en");
}

TEST(PageReader, ReadsAsItsRegularExpressionsDo) {
  // The rules are loose, and the reader must be loose in the same way. Any listed closing tag ends
  // a piece: in the first page the li opens, the inner </p> closes it, and the result is "a b c"
  // with d lost. A script that is never closed is not cut out, so the p inside it is kept, while
  // <scriptx> counts as a script because its name only has to begin with one.
  const char* pages[] = {
      "<p>a</p><li>b<p>c</p>d</li>",
      "<pre>pre text</pre><h3>tail</h3>",
      "<P CLASS=x>Upper</P><Li>mixed</lI>",
      "<script>x<p>no</p></SCRIPT><p>yes</p>",
      "<script>never closed<p>kept?</p>",
      "<style>a</style><nav><p>menu</p></nav><noscript>n</noscript><p>one</p>",
      "<svg><p>in svg</p></svg><form><p>f</p></form><aside>x</aside><p>two</p>",
      "<p>a <b>b</b> <>c</p><p>d<e</p><p>e > f</p>",
      "<p>x</p><p>unclosed<li>y</li>",
      "<td>cell</td><th>head</th><caption>cap</caption><h1>big</h1><p>&amp; &lt;b&gt;</p>",
      "<p\n class='a'>line\nbreak</p\n><p>after</p>",
      "<header><p>h</p></header><footer><p>f</p></footer><p>body</p><scriptx></script><p>z</p>",
      "<<p>>double</p>",
      "",
  };
  for (const char* page : pages)
    for (bool cells : {false, true})
      EXPECT_EQ(_readable_text(page, cells), testing::readable_by_regex(page, cells)) << page << " cells=" << cells;
}

// Pages built to make a scan start again at every "<": each is read in one pass.
TEST(PageReader, HostilePagesAreReadInOnePass) {
  // Repeats s n times. The sizes below are chosen so that work growing with the square of the
  // length would be plainly felt.
  auto times = [](std::string_view s, int n) {
    std::string out;
    out.reserve(s.size() * n);
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  EXPECT_EQ(_readable_text(times("<script>", 100000)), "");             // 800 KB of scripts never closed
  EXPECT_EQ(_readable_text(times("<a", 4000000)), "");                  // 8 MB of tags never closed
  // The first <p> opens the piece and the single </p> ends it, so everything between is 199,999
  // tags. Each becomes a blank, and the blanks fold away to nothing.
  EXPECT_EQ(_readable_text(times("<p>", 200000) + "</p>"), "");          // one piece made of tags
  EXPECT_EQ(_readable_text(times("<p>x", 200000), true), "");           // pieces never closed
  // Every piece is closed here, so all 100,000 are kept and joined by single blanks; strip removes
  // the one that times leaves at the end.
  EXPECT_EQ(_readable_text(times("<p>x</p>", 100000)), text::strip(times("x ", 100000)));
}

// A page that sends one byte at a time, for ever: the read gives up at its time-out.
TEST(PageReader, ADrippingPageIsGivenUpAtItsTimeOut) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // These checks return from the test on failure, so they come before the thread starts: leaving
  // the scope with a joinable std::thread would end the whole process.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  // The port was left at 0, so the system picked a free one; getsockname writes it back into sa
  // for the address below. The socket is already listening by then, so the reader can connect
  // before the thread reaches accept.
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    int c = ::accept(fd, nullptr, nullptr);
    if (c < 0) return;
    // The promised length would take 100,000,000 x 50 ms, about 58 days, to arrive. Data keeps
    // coming, so a time-out that restarted with each byte would never fire; only a limit on the
    // whole read can end it.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000000\r\n\r\n<p>";
    // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it the
    // SIGPIPE raised when the reader hangs up would kill the test program.
    bool ok = ::send(c, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
    // One byte every 50 ms until the reader hangs up.
    while (ok && !stop) {
      ok = ::send(c, "x", 1, MSG_NOSIGNAL) == 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(c);
  });
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/drip";
  // Must not be an ASSERT, since an early return here would skip the join below.
  EXPECT_THROW(_page_text(url, 1.0), http::TransportError);
  // The flag ends a running drip, and the shutdown wakes the thread if it is still blocked in
  // accept because no reader came. The descriptor is closed only after the join, so its number
  // cannot be reused while the thread may still touch it.
  stop = true;
  ::shutdown(fd, SHUT_RDWR);
  drip.join();
  ::close(fd);
}

// Only HTML, or a reply that names no type, is read; a PDF gives an empty string rather than an
// error. A redirect is followed and the final page read. An error status and a failed connection
// are thrown as different types, so a caller can tell them apart.
TEST_F(Web, PageTextOfOtherContentRedirectsAndFailures) {
  page("/pdf", Reply{200, "<p>never read as text</p>", "application/pdf", {}, {}});
  page("/plain", Reply{200, "<p>no type</p>", "", {}, {}});
  page("/moved", Reply{302, "", "text/html", {{"Location", "/plain"}}, {}});
  // 900,000 blanks push the second paragraph past the 800 KB the reader takes, so only "first"
  // comes back.
  std::string big = "<p>first</p>" + std::string(900000, ' ') + "<p>beyond the cap</p>";
  page("/big", html(big));
  EXPECT_EQ(_page_text(url("/pdf")), "");
  EXPECT_EQ(_page_text(url("/plain")), "no type");
  EXPECT_EQ(_page_text(url("/moved")), "no type");
  EXPECT_EQ(_page_text(url("/big")), "first");
  EXPECT_THROW(_page_text(url("/missing")), HTTPError);
  EXPECT_THROW(_page_text("http://127.0.0.1:1/x", 1), http::TransportError);
  EXPECT_EQ(drop_invalid_utf8("ok\xc3"), "ok");  // a character cut at the end goes
  // 0xFF can never occur in UTF-8 and is dropped alone; the valid two-byte character after it
  // stays whole.
  EXPECT_EQ(drop_invalid_utf8("a\xff\xc3\xa9"), "a\xc3\xa9");
}

// Builds one result as the reader expects it, with the class before the address. An empty snippet
// leaves its link out altogether, which differs from a link with no text.
std::string ddg_result(const std::string& href, const std::string& title, const std::string& snippet) {
  std::string r = R"(<div class="result"><a rel="nofollow" class="result__a" href=")" + href + R"(">)" + title + "</a>";
  if (!snippet.empty()) r += R"(<a class="result__snippet" href="x">)" + snippet + "</a>";
  return r + "</div>";
}

// Three of the six results survive. The fourth has the same address as the first once that one is
// decoded, the fifth is a redirect link with no uddg target, and the sixth has no title. In the
// first, the target ends at &rut, and its "+" decodes to a blank, giving "x=1 2".
TEST_F(Web, DuckDuckGoResults) {
  page("/html/", html("<html>" + ddg_result("//duckduckgo.com/l/?uddg=https%3A%2F%2Fa.in%2Fgold%3Fx%3D1+2&rut=z",
                                            "<b>Gold</b>  rate &amp; more", "Today <b>7,000</b> &amp; up") +
                      ddg_result("https://b.in/", "No snippet here", "") +
                      ddg_result("https://c.in/", "Third", "third snippet") +
                      ddg_result("https://a.in/gold?x=1 2", "Duplicate", "dup") +
                      ddg_result("//duckduckgo.com/l/?rut=z", "No target", "x") +
                      ddg_result("https://d.in/", "", "empty title") + "</html>"));
  Hits hits = _ddg_hits("gold rate", 8, "in-en");
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0], (Hit{"Gold rate & more", "https://a.in/gold?x=1 2", "Today 7,000 & up"}));
  // The snippet must stay empty: searching on past the next result's link would wrongly borrow
  // "third snippet".
  EXPECT_EQ(hits[1], (Hit{"No snippet here", "https://b.in/", ""}));
  EXPECT_EQ(hits[2].url, "https://c.in/");
  // Called without a region, so the second request recorded below carries no kl parameter.
  EXPECT_EQ(_ddg_hits("gold rate", 2).size(), 2u);
  // The result list for the numbered offer keeps the page's character references.
  std::vector<Source> listed = web_results("gold rate", 5);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].title, "Gold rate &amp; more");
  EXPECT_EQ(listed[0].url, "https://a.in/gold?x=1 2");
  auto sent = asked("/html/");
  EXPECT_EQ(sent[0].query, "q=gold%20rate&kl=in-en");
  EXPECT_EQ(sent[1].query, "q=gold%20rate");
  EXPECT_EQ(sent[0].header("Accept-Language"), "en-US,en");
}

TEST_F(Web, AResultPageOfUnendingTagsGivesNoHitsAtOnce) {
  std::string junk;
  junk.reserve(8000000);
  while (junk.size() < 8000000) junk += "<a";
  page("/html/", html(junk));
  EXPECT_TRUE(_ddg_hits("gold rate", 8).empty());
  // A whole result ahead of the junk must still be found, so running into unending tags stops the
  // scan without discarding earlier hits.
  page("/html/", html(ddg_result("https://b.in/", "Kept", "") + junk));
  EXPECT_EQ(_ddg_hits("gold rate", 8), (Hits{{"Kept", "https://b.in/", ""}}));
}

std::string bing_block(const std::string& href, const std::string& title, const std::string& snippet) {
  std::string r = R"(<li class="b_algo"><h2 class="t"> <a href=")" + href + R"(" h="ID">)" + title + "</a></h2>";
  if (!snippet.empty()) r += "<p class=\"c\">" + snippet + "</p>";
  return r + "</li>";
}

// The URL-safe base64 form, with the padding removed. The 28-byte target used below encodes to 40
// characters ending in "==", so 38 remain. Its "?" is the third byte of its group and has its low
// six bits all set, which gives "/" and so exercises the change to "_".
std::string urlsafe_unpadded(const std::string& s) {
  std::string b = base64::encode(s);
  for (char& c : b) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!b.empty() && b.back() == '=') b.pop_back();
  return b;
}

// The real address sits in the u parameter behind the prefix a1, and the href's &amp; must be
// decoded before that parameter can be found. A tracking link with another prefix is dropped, as
// are a blank title and a block with no heading. Repeated addresses are kept at this level, so
// both Plain and Twice are returned; _web_hits is where a repeat is dropped.
TEST_F(Web, BingResults) {
  std::string target = "https://shop.in/gold?a=1&b=~";
  page("/search", html(bing_block("https://www.bing.com/ck/a?!&amp;&amp;p=1&amp;u=a1" + urlsafe_unpadded(target) + "&amp;ntb=1",
                                  "Gold <strong>Rate</strong>", "Jaipur\u00b7today&nbsp;22K  rate") +
                       bing_block("https://www.bing.com/ck/a?u=zz" + urlsafe_unpadded(target), "No prefix", "x") +
                       bing_block("https://e.in/", "Plain", "") + bing_block("https://e.in/", "Twice", "") +
                       bing_block("https://e.in/blank", "<b> </b>", "x") +
                       R"(<li class="b_algo"><div>no heading</div></li>)"));
  Hits hits = _bing_hits("gold rate");
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0], (Hit{"Gold Rate", target, "Jaipur today 22K rate"}));
  EXPECT_EQ(hits[1], (Hit{"Plain", "https://e.in/", ""}));
  EXPECT_EQ(hits[2].title, "Twice");
  EXPECT_EQ(asked("/search")[0].query, "q=gold%20rate&cc=IN&setlang=en");
  EXPECT_EQ(asked("/search")[0].header("Accept-Language"), "en-IN,en;q=0.9");
}

// Small pages, usual and odd, each read as a page, as the text after a link and as a block.
TEST(ResultPages, ReadAsTheirRegularExpressionsDo) {
  // Many of these fix which attribute wins. The expressions are greedy, so the last usable address
  // after the class is taken: href="second" in the fourth page. An empty address cannot match, so
  // in the page with data-href="d" href="" the match falls back and yields "d". Class names match
  // by substring, which lets result__abc count as result__a, and <abbr counts as a link because
  // only "<a" and some further character are required.
  const std::string pages[] = {
      ddg_result("//duckduckgo.com/l/?uddg=https%3A%2F%2Fa.in%2F&amp;rut=z", "<b>Gold</b> rate", "Today <b>7</b>") +
          ddg_result("https://b.in/", "B", "") + ddg_result("https://c.in/", "C", "c snippet"),
      R"(<a class="result__a" href="x">t</a>)",
      R"(<a class="result__a"href="x">no blank before the address</a>)",
      R"(<a href="first" class="result__a" href="second">the address after the class</a>)",
      R"(<a href="only" class="result__a">no address after the class</a>)",
      R"(<a class="result__a" data-href="d" href="">an empty address</a>)",
      R"(<a class="x" class="result__a y" href="u">two classes</a>)",
      R"(<abbr class="result__a" href="u">abbr</a>)",
      R"(<a class="result__abc" href="u">T</a><a class="result__a" href="v">U</a>)",
      R"(<a class="result__a" href="u">T <a class="result__a" href="v">U</a> rest</a>)",
      R"(<a class="result__a" href="u">never closed)",
      R"(<a class="result__a" href="u">T<a class="result__a" href="v">U</a>)",
      R"(<a class="result__a" href="u"<a class="result__a" href="v">U</a>)",
      R"(<a class="result__a href="u">T</a>)",
      R"(<div class="result__snippet">s</a> <a class="result__snippet x" href="y">S <b>b</b></a>)",
      R"(<a class="result__snippet">never closed)",
      R"(class="result__snippet" and no tag end)",
      R"(class="other">x</a> class="result__snippet">y</a>)",
      R"(class="a>b result__snippet">z</a>)",
      R"(class="result__snippet)",
      bing_block("https://www.bing.com/ck/a?u=a1x", "T <b>b</b>", "S") + bing_block("https://e.in/", "E", ""),
      R"(<li class="b_algo"><li class="b_algo">inner</li>outer</li>)",
      R"(<li class="b_algo"><h2><a href="u">never closed)",
      R"(<li class="b_algo">x</li><li class="b_algo">y</li><li class="b_algo">z)",
      R"(<h2>no link</h2><p>x</p>)",
      "<h2>\n\t <a href=\"u\">T</a>",
      "<h2>\u00a0\u2003<a href=\"u\">spaces of other kinds</a>",
      R"(<h2> x <a href="u">words before the link</a>)",
      R"(<h2><h2><a href="u">T</a>)",
      R"(<h2><a href="">e</a></h2><h2 class="t"><a h="1" href="v" x="y">V</a>)",
      R"(<h2><a href="v">V)",
      R"(<h2<a href="v">V</a>)",
      R"(<pre>x</p><p>y</p>)",
      R"(<p class="c">never closed)",
      R"(<p>x</P><p>y</p>)",
      R"(<p never ends)",
      "",
  };
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    // A link carries its start and end offsets as well as its address and title, so the positions
    // must agree too, not just the text.
    EXPECT_EQ(ddg_links(page), testing::ddg_links_by_regex(page));
    EXPECT_EQ(ddg_snippet(page), testing::ddg_snippet_by_regex(page));
    std::vector<std::string> blocks;
    // The blocks come back as views into the page, copied here so they can be compared with the
    // oracle's strings.
    for (std::string_view b : bing_blocks(page)) blocks.emplace_back(b);
    EXPECT_EQ(blocks, testing::bing_blocks_by_regex(page));
    EXPECT_EQ(bing_heading(page), testing::bing_heading_by_regex(page));
    EXPECT_EQ(bing_paragraph(page), testing::bing_paragraph_by_regex(page));
  }
}

// Result pages of pieces that never close, cut at the reader's 800 KB: each is answered at once
// (a reader that scans on from every piece took tens of seconds). What is bounded is the time the
// asking thread works, which a busy machine does not stretch; the bound is loose on purpose.
TEST_F(Web, ResultPagesOfUnclosedPiecesAreReadAtOnce) {
  // Counts processor time of the calling thread alone, so the work of the server thread is left
  // out.
  auto busy = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  // Adds pieces until head, pieces and tail together reach size; the result may pass it by less
  // than one piece.
  auto fill = [](const std::string& head, const std::string& piece, const std::string& tail, std::size_t size) {
    std::string out = head;
    while (out.size() + tail.size() < size) out += piece;
    return out + tail;
  };
  const std::string link = ddg_result("https://a.in/", "Gold rate", "");
  // The 1,000,000-byte pages are cut by the reader, so nothing closes them. Those of 790,000 stay
  // under the cut, so their final </li> arrives and the block is really searched inside. With too
  // few DuckDuckGo hits, Bing is asked as well, so each case times both parsers.
  struct Case {
    const char* name;
    std::string ddg, bing;
    Hits want;
  } cases[] = {
      {"snippets never closed",
       fill(link, R"(<a class="result__snippet" href="x">gold rate <b>today</b> )", "", 1000000),
       fill("", R"(<li class="b_algo"><h2><a href="https://b.in/">Gold rate</a></h2><p>gold rate today )", "", 1000000),
       {{"Gold rate", "https://a.in/", ""}}},
      {"links never closed",
       fill("", R"(<div class="result"><a rel="nofollow" class="result__a" href="https://a.in/">Gold rate )", "", 1000000),
       fill(R"(<li class="b_algo">)", R"(<h2><a href="https://b.in/">Gold rate <p>gold rate today )", "</li>", 790000),
       {}},
      {"tags never ended",
       fill(link, R"(<a class="result__snippet" class="result__a" href="x" )", "", 1000000),
       fill(R"(<li class="b_algo"><h2><a href="https://b.in/">Gold rate</a></h2>)", R"(<p class="c" <h2 )", "</li>", 790000),
       {{"Gold rate", "https://a.in/", ""}, {"Gold rate", "https://b.in/", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases ask the same query while the clock stands still, so hits cached by one case could
    // otherwise answer the next without any parsing.
    _reset_hits();
    page("/html/", html(c.ddg));
    page("/search", html(c.bing));
    auto t0 = busy();
    auto [hits, engine] = _web_hits("gold rate", 8);
    EXPECT_LT(busy() - t0, std::chrono::seconds(2));
    EXPECT_EQ(hits, c.want);
  }
}

// The first string of each pair is put in as raw XML, with its own title tags, so a test can pass
// a CDATA section. An empty date leaves the pubDate element out.
std::string rss(const std::vector<std::pair<std::string, std::string>>& items) {
  std::string s = "<?xml version=\"1.0\"?><rss><channel><title>Feed</title>";
  for (const auto& [title, date] : items) {
    s += "<item>" + title;
    if (!date.empty()) s += "<pubDate>" + date + "</pubDate>";
    s += "</item>";
  }
  return s + "</channel></rss>";
}

TEST_F(Web, NewsHeadlinesNewestFirstForATopic) {
  // Sorting goes by the instant, while the line shows the time as written. Zoned is 01:00 at
  // +05:30, which is 19:30 GMT on the 17th, so it comes after the two items of 21:30 GMT though it
  // prints the 18th. Equal times keep the feed's order, and so do items whose date is missing or
  // unreadable, which go last with a question mark.
  page("/rss/search", Reply{200,
                            rss({{"<title>Old one</title>", "Mon, 16 Mar 2026 08:00:00 GMT"},
                                 {"<title>Undated A</title>", ""},
                                 {"<title><![CDATA[India &amp; Australia]]></title>", "Tue, 17 Mar 2026 21:30:00 GMT"},
                                 {"<title>Bad date</title>", "sometime soon"},
                                 {"<title>Same time</title>", "Tue, 17 Mar 2026 21:30:00 GMT"},
                                 {"<title>Zoned</title>", "Wed, 18 Mar 2026 01:00:00 +0530"}}),
                            "application/rss+xml", {}, {}});
  std::vector<std::string> got = _news_headlines("cricket news today", 8);
  EXPECT_EQ(got, (std::vector<std::string>{"- India & Australia (17 Mar 2026 21:30)", "- Same time (17 Mar 2026 21:30)",
                                           "- Zoned (18 Mar 2026 01:00)", "- Old one (16 Mar 2026 08:00)",
                                           "- Undated A (?)", "- Bad date (?)"}));
  // "news" and "today" are taken out of the query, leaving the topic, and a two-day limit is
  // added. The topic's own capitals are kept, as the next request shows.
  EXPECT_EQ(asked("/rss/search")[0].query, "q=cricket%20when%3A2d&hl=en-IN&gl=IN&ceid=IN:en");
  EXPECT_EQ(_news_headlines("Cricket news", 2).size(), 2u);
  EXPECT_EQ(asked("/rss/search")[1].query, "q=Cricket%20when%3A2d&hl=en-IN&gl=IN&ceid=IN:en");
}

// Here B stays first although A is a day newer: with no topic left after the common words go, the
// general feed is read and its own order stands.
TEST_F(Web, NewsHeadlinesWithoutATopicKeepTheFeedOrder) {
  page("/rss", Reply{200, rss({{"<title>B</title>", "Mon, 16 Mar 2026 08:00:00 GMT"}, {"<title>A</title>", "Tue, 17 Mar 2026 08:00:00 GMT"}}),
                     "application/rss+xml", {}, {}});
  EXPECT_EQ(_news_headlines("latest news India"),
            (std::vector<std::string>{"- B (16 Mar 2026 08:00)", "- A (17 Mar 2026 08:00)"}));
  EXPECT_EQ(asked("/rss")[0].query, "hl=en-IN&gl=IN&ceid=IN:en");
  page("/rss", Reply{200, "<rss></rss>", "application/rss+xml", {}, {}});
  // An empty feed is an empty list, while the 503 below throws, so "no news" and "could not ask"
  // stay distinct.
  EXPECT_TRUE(_news_headlines("news").empty());
  page("/rss", Reply::text(503, "down"));
  EXPECT_THROW(_news_headlines("news"), HTTPError);
}

// Three hits are enough to leave Bing alone. The cache ignores capitals and outer blanks, so the
// second spelling finds the first one's entry. At 599 seconds that entry still serves; at 600 it
// is stale and a new request goes out.
TEST_F(Web, CachedSearchUsesBingOnlyWhenDuckDuckGoFallsShort) {
  page("/html/", html(ddg_result("https://a.in/", "Gold A", "gold") + ddg_result("https://b.in/", "Gold B", "gold") +
                      ddg_result("https://c.in/", "Gold C", "gold")));
  auto [hits, engine] = _web_hits("Gold price TODAY ");
  EXPECT_EQ(hits.size(), 3u);
  EXPECT_EQ(engine, "duckduckgo");
  EXPECT_TRUE(asked("/search").empty());
  clock += 599;
  EXPECT_EQ(_web_hits("gold price today").first, hits);  // from the cache
  EXPECT_EQ(asked("/html/").size(), 1u);
  clock += 1;
  (void)_web_hits("gold price today");
  EXPECT_EQ(asked("/html/").size(), 2u);
}

// Two hits are one short, so Bing is asked. Of its three, a.in is already listed and the cooking
// page does not fit the query; c.in alone is added, after the DuckDuckGo hits.
TEST_F(Web, CachedSearchAddsFittingNewBingHits) {
  page("/html/", html(ddg_result("https://a.in/", "Jaipur gold", "rate") + ddg_result("https://b.in/", "Jaipur gold 2", "")));
  page("/search", html(bing_block("https://a.in/", "Jaipur gold again", "") +
                       bing_block("https://z.in/", "Unrelated cooking", "recipes") +
                       bing_block("https://c.in/", "Gold price in Jaipur", "today")));
  auto [hits, engine] = _web_hits("gold price jaipur today");
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[2].url, "https://c.in/");
  EXPECT_EQ(engine, "duckduckgo+bing");
  EXPECT_EQ(asked("/search").size(), 1u);  // three hits after the first Bing order
  // The first Bing order moves the place word to the front: "gold price jaipur today" is sent as
  // "jaipur gold price today".
  EXPECT_EQ(asked("/search")[0].query, "q=jaipur%20gold%20price%20today&cc=IN&setlang=en");
}

// A failing engine is logged and passed over, never thrown to the caller. With both failing, the
// result is an empty list and an empty engine name.
TEST_F(Web, CachedSearchWhenDuckDuckGoFailsOrNothingIsFound) {
  page("/html/", Reply::text(500, "down"));
  page("/search", html(bing_block("https://c.in/", "Delhi weather", "")));
  ::testing::internal::CaptureStdout();
  auto [hits, engine] = _web_hits("delhi weather tomorrow");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[web] duckduckgo failed: HTTPError: HTTP Error 500"), std::string::npos) << out;
  EXPECT_EQ(engine, "bing");
  EXPECT_EQ(hits.size(), 1u);
  EXPECT_EQ(asked("/search").size(), 2u);  // both word orders, neither reached three hits

  page("/search", Reply::text(500, "down"));
  ::testing::internal::CaptureStdout();
  auto none = _web_hits("nothing at all");
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[web] bing failed:"), std::string::npos);
  EXPECT_TRUE(none.first.empty());
  EXPECT_EQ(none.second, "");
  // The count includes the two requests of the first search, so this search added just one: the
  // second word order was not tried.
  EXPECT_EQ(asked("/search").size(), 3u);  // a failed Bing query ends the Bing step
  // Nothing was cached, and the next DuckDuckGo request waits out the spacing.
  slept.clear();
  // Requests to DuckDuckGo are kept 1.5 seconds apart, and one that failed counts as well. Half a
  // second has passed since the last, so 1.0 is left to wait. The list was cleared first because
  // the earlier search, made with the clock still, had to wait too.
  clock += 0.5;
  (void)_web_hits("nothing at all");
  ASSERT_EQ(slept.size(), 1u);
  EXPECT_DOUBLE_EQ(slept[0], 1.0);
}

}  // namespace
}  // namespace web
