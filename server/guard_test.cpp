// What another page may do with the session cookie that the browser sends along: nothing. The
// real server and its real routes, the cookie always sent; only the page's own origin (or a
// caller that names none) gets through, a typed address opens the page while a link from another
// page opens a small page that starts nothing, only the page frames what the server answers, and
// a JSON route takes only JSON.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "core/speech/voices.h"
#include "server/testing/panels.h"
#include "settings/config.h"
#include "tests/fakes/cloud_replies.h"
#include "tests/fakes/fake_voice.h"
#include "tests/fakes/script_http.h"

namespace {

using e2e::testing::HttpReply;
using e2e::testing::TestServer;
using server::HeaderList;

const char* const REFUSAL_TEXT = "Vantorix is running. Open it from the Vantorix window.";
const char* const STORED_PAGE = "<!DOCTYPE html><title>Vantorix</title>";

// Origins of other pages: another site, another port of the assistant's own address, the static
// listener's address, and a sandboxed or local-file page.
const char* const FOREIGN[] = {"http://evil.example", "http://127.0.0.1:9999", "http://localhost:8000", "null"};

class CrossSite : public server::testing::PanelTest {
 protected:
  HttpReply add(const std::string& name, HeaderList headers, const char* type = "application/json") {
    if (type) headers.emplace_back("Content-Type", type);
    return srv().request("POST", "/api/home/add", json{{"name", name}, {"type", "wiz"}, {"addr", "10.0.0.9"}}.dump(),
                         headers);
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    json list = get("/api/home");
    for (const json& d : list["devices"]) out.push_back(d["name"]);
    return out;
  }
  std::string own() { return "http://127.0.0.1:" + std::to_string(srv().port()); }
  int socket(const HeaderList& extra) {
    HeaderList h{{"Cookie", srv().cookie()}};
    h.insert(h.end(), extra.begin(), extra.end());
    return e2e::testing::WsClient(srv().port(), "/ws/live", h).status();
  }
  // The server with a page in its store.
  TestServer& with_page() {
    if (!page_server) {
      TestServer::Options o;
      o.release = true;
      o.here = program.path();
      o.bundle = [](std::string_view rel) {
        return rel == "index.html" ? std::optional<std::string>(STORED_PAGE) : std::nullopt;
      };
      page_server = std::make_unique<TestServer>(o);
    }
    return *page_server;
  }
  void TearDown() override {
    page_server.reset();
    PanelTest::TearDown();
  }
  std::unique_ptr<TestServer> page_server;
};

TEST_F(CrossSite, AnotherPageChangesNothingAndOpensNoSocket) {
  std::vector<HeaderList> elsewhere;
  for (const char* origin : FOREIGN) elsewhere.push_back({{"Origin", origin}});
  // What a browser says of a request from another page, with or without an Origin.
  for (const char* site : {"same-site", "cross-site", "Cross-Site"}) elsewhere.push_back({{"Sec-Fetch-Site", site}});
  elsewhere.push_back({{"Origin", own()}, {"Sec-Fetch-Site", "same-site"}});
  elsewhere.push_back({{"Origin", own() + "0"}});
  elsewhere.push_back({{"Origin", "https://127.0.0.1:" + std::to_string(srv().port())}});
  for (const HeaderList& h : elsewhere) {
    const std::string what = h.back().first + ": " + h.back().second;
    HttpReply r = add("from elsewhere", h);
    EXPECT_EQ(r.status, 403) << what;
    EXPECT_EQ(r.header("cache-control"), "no-store") << what;
    EXPECT_EQ(socket(h), 403) << what;
    HeaderList as_json = h;
    as_json.emplace_back("Content-Type", "application/json");
    EXPECT_EQ(srv().request("POST", "/api/setup/save", R"({"name":"Mallory"})", as_json).status, 403) << what;
  }
  EXPECT_TRUE(names().empty());
  EXPECT_NE(config::_load_settings().value("user_name", ""), "Mallory");
  // A GET is held to the same rule: one acts on a phone, and even a plain read tells another
  // page what the user has.
  for (const HeaderList& h : elsewhere)
    for (const char* path : {"/api/bridge/call?dev=br-x&action=echo", "/api/home"})
      EXPECT_EQ(srv().request("GET", path, "", h).status, 403) << path << " " << h.back().first << " " << h.back().second;
}

TEST_F(CrossSite, ThePagesOwnRequestsAndCallersWithoutAnOriginGetThrough) {
  const std::string port = std::to_string(srv().port());
  EXPECT_EQ(add("own page", {{"Origin", own()}, {"Sec-Fetch-Site", "same-origin"}}).status, 200);
  // The developer launcher opens the page by the name "localhost".
  EXPECT_EQ(add("by name", {{"Host", "localhost:" + port}, {"Origin", "http://localhost:" + port}}).status, 200);
  EXPECT_EQ(add("typed address", {{"Sec-Fetch-Site", "none"}}).status, 200);
  EXPECT_EQ(add("command line", {}).status, 200);
  EXPECT_EQ(names(), (std::vector<std::string>{"own page", "by name", "typed address", "command line"}));
  EXPECT_EQ(socket({{"Origin", own()}}), 101);
  EXPECT_EQ(socket({}), 101);
  EXPECT_EQ(srv().request("GET", "/api/home", "", {{"Sec-Fetch-Site", "same-origin"}}).status, 200);
}

// A page of this machine asks for what costs or acts: the paid voice, and ADB on every phone.
class CostlyReads : public CrossSite {
 protected:
  void SetUp() override {
    CrossSite::SetUp();
    eleven.handle([](const fakes::Recorded&) { return fakes::eleven_audio(); });
    speech::set_neural_voice(voice);
    voices::set_eleven_down({});
  }
  void TearDown() override {
    speech::set_neural_voice(nullptr);
    CrossSite::TearDown();
  }
  fakes::ScriptedHttp eleven;
  base::testing::ScopedEnv eleven_base{"ELEVENLABS_BASE_URL", eleven.base()};
  std::shared_ptr<fakes::FakeVoice> voice = std::make_shared<fakes::FakeVoice>();
};

TEST_F(CostlyReads, AnotherPagesReadMakesNoSpeechAndRunsNoAdb) {
  ASSERT_TRUE(voices::eleven_save("sk_paid_voice_key_0000", ""));
  ASSERT_TRUE(voices::choose("eleven"));
  const char* const READS[] = {"/api/say?text=hello", "/api/laugh", "/api/boot-audio", "/api/devices"};
  // As the browser describes another page's sound, fetch, frame, tab, or a bare request.
  const HeaderList ELSEWHERE[] = {
      {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "audio"}},
      {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "audio"}},
      {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "cors"}, {"Sec-Fetch-Dest", "empty"}},
      {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "iframe"}},
      {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}},
      {{"Sec-Fetch-Site", "cross-site"}},
  };
  for (const char* path : READS)
    for (const HeaderList& h : ELSEWHERE)
      for (const char* method : {"GET", "HEAD"}) {
        HttpReply r = srv().request(method, path, "", h);
        EXPECT_EQ(r.status, 403) << method << " " << path << " " << h.front().second << " " << h.back().second;
        if (std::string_view(method) == "GET") {
          EXPECT_EQ(r.body, REFUSAL_TEXT) << path;
        }
      }
  EXPECT_EQ(eleven.count(), 0u);
  EXPECT_TRUE(voice->calls().empty());
  EXPECT_TRUE(adb.calls().empty());

  // The page's own requests, and a caller that names no origin, do both.
  for (const HeaderList& h : {HeaderList{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Mode", "no-cors"},
                                         {"Sec-Fetch-Dest", "audio"}},
                              HeaderList{}})
    for (const char* path : READS) EXPECT_EQ(srv().request("GET", path, "", h).status, 200) << path;
  EXPECT_GT(eleven.count(), 0u);
  EXPECT_FALSE(adb.calls().empty());
}

// Who opens "/" and what they get: the page only for the user's own ways of opening it (a
// typed address, a bookmark, the token link, the window, the page's own links); a window that
// another page opened, by a link, a script or a form, gets the small page of its own, cookie or
// not; anything of another page that is not a tab of its own is refused.
TEST_F(CrossSite, OnlyTheUsersOwnWaysOfOpeningThePageStartIt) {
  enum Outcome { page, copy, exchange, refused };
  const HeaderList TAB = {{"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}};
  const HeaderList FRAME = {{"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "iframe"}};
  const HeaderList IMAGE = {{"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "image"}};
  auto from = [](const char* site, HeaderList h) {
    if (site) h.emplace_back("Sec-Fetch-Site", site);
    return h;
  };
  const std::string token = "/?k=" + with_page().token();
  struct Case {
    const char* site;  // Sec-Fetch-Site, none: not sent
    HeaderList how;
    bool cookie;
    std::string target;
    Outcome outcome;
    const char* method = "GET";
  } cases[] = {
      // The user's own: a caller without fetch metadata, a typed address or bookmark, the page's
      // own navigation (its link, a reload).
      {nullptr, {}, true, "/", page},
      {nullptr, {}, false, "/", refused},
      {nullptr, {}, false, token, exchange},
      {"none", TAB, true, "/", page},
      {"none", TAB, true, "/?k=wrong", page},
      {"none", TAB, false, "/", refused},
      {"none", TAB, false, token, exchange},
      {"none", TAB, true, token, page},
      {"same-origin", TAB, true, "/", page},
      {"same-origin", TAB, false, "/", refused},
      {"same-origin", TAB, false, token, exchange},
      {"same-origin", FRAME, true, "/", page},
      // A tab another page opened: another port of this address, or another site.
      {"same-site", TAB, true, "/", copy},
      {"same-site", TAB, false, "/", copy},
      {"same-site", TAB, true, "/?k=wrong", copy},
      {"same-site", TAB, true, "/", copy, "HEAD"},
      {"cross-site", TAB, true, "/", copy},
      {"cross-site", TAB, false, "/", copy},
      {"Cross-Site", TAB, true, "/", copy},
      // The token leaves the address first; what follows the redirect is of the same chain.
      {"cross-site", TAB, false, token, exchange},
      {"same-site", TAB, true, token, exchange},
      // Not a tab of its own, or not the page.
      {"same-site", FRAME, true, "/", refused},
      {"cross-site", FRAME, false, "/", refused},
      {"same-site", IMAGE, true, "/", refused},
      {"same-site", {}, true, "/", refused},
      {"cross-site", {}, false, token, refused},
      {"same-site", TAB, true, "/", refused, "POST"},
      {"same-site", TAB, true, "/api/home", refused},
      {"cross-site", TAB, true, "/favicon.ico", refused},
  };
  const std::string small = server::opened_by_another_page().body;
  for (const auto& c : cases) {
    HttpReply r = with_page().request(c.method, c.target, "", from(c.site, c.how), c.cookie);
    const std::string what = std::string(c.method) + " " + c.target + " from " + (c.site ? c.site : "-") +
                             (c.how.empty() ? "" : " " + c.how.back().second) + (c.cookie ? " with" : " without") +
                             " the cookie";
    const bool get = std::string_view(c.method) == "GET";
    switch (c.outcome) {
      case page:
        EXPECT_EQ(r.status, 200) << what;
        if (get) {
          EXPECT_EQ(r.body, STORED_PAGE) << what;
        }
        break;
      case copy:
        EXPECT_EQ(r.status, 200) << what;
        if (get) {
          EXPECT_EQ(r.body, small) << what;
        }
        EXPECT_TRUE(r.set_cookies().empty()) << what;
        break;
      case exchange:
        EXPECT_EQ(r.status, 302) << what;
        EXPECT_EQ(r.header("location"), "/") << what;
        EXPECT_EQ(r.set_cookies().size(), 1u) << what;
        break;
      case refused:
        EXPECT_EQ(r.status, 403) << what;
        if (get) {
          EXPECT_EQ(r.body, REFUSAL_TEXT) << what;
        }
        break;
    }
  }
}

// The small page starts nothing: no script may run in it, it loads nothing, nobody frames it,
// and its one way on is a link to the page at its own origin.
TEST_F(CrossSite, ThePageAnotherPageOpenedRunsNothingAndOnlyLinksToThePage) {
  HttpReply r = with_page().request("GET", "/", "", {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "navigate"},
                                                     {"Sec-Fetch-Dest", "document"}});
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(r.header("cache-control"), "no-store");
  EXPECT_EQ(r.header("x-frame-options"), "DENY");
  std::vector<std::string> policies;
  for (const auto& [name, value] : r.headers)
    if (name == "content-security-policy") policies.push_back(value);
  ASSERT_EQ(policies.size(), 1u);
  const std::string& csp = policies[0];
  EXPECT_EQ(csp.rfind("default-src 'none';", 0), 0u) << csp;
  for (const char* allowed : {"script-src", "connect-src", "media-src", "'unsafe-inline'", "'self'", "*"})
    EXPECT_EQ(csp.find(allowed), std::string::npos) << allowed << " in " << csp;
  EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
  for (const char* absent : {"<script", "<iframe", "<img", "<audio", "<link", "<form", "src=", "?k="})
    EXPECT_EQ(r.body.find(absent), std::string::npos) << absent;
  EXPECT_NE(r.body.find("<a href=\"/\">Open Vantorix</a>"), std::string::npos) << r.body;
  EXPECT_EQ(r.body.find("href=", r.body.find("href=") + 1), std::string::npos) << "one link only";
}

TEST_F(CrossSite, OnlyThePageFramesWhatTheServerAnswers) {
  struct Case {
    const char* target;
    bool cookie;
    int status;
  } cases[] = {
      {"/", true, 200},
      {"/?k=wrong", false, 403},
      {"/api/home", true, 200},
      {"/no/such/path", true, 404},
  };
  for (const auto& c : cases) {
    HttpReply r = with_page().request("GET", c.target, "", {}, c.cookie);
    EXPECT_EQ(r.status, c.status) << c.target;
    std::vector<std::string> policies;
    for (const auto& [name, value] : r.headers)
      if (name == "content-security-policy") policies.push_back(value);
    EXPECT_EQ(policies, std::vector<std::string>{"frame-ancestors 'self'"}) << c.target;
    EXPECT_EQ(r.header("x-frame-options"), "SAMEORIGIN") << c.target;
  }
}

TEST_F(CrossSite, AJsonRouteTakesOnlyAJsonBody) {
  struct Case {
    const char* type;  // none: no Content-Type
    int status;
  } cases[] = {
      {"text/plain", 415},
      {"text/plain;charset=UTF-8", 415},
      {"application/x-www-form-urlencoded", 415},
      {"multipart/form-data; boundary=x", 415},
      {"application/jsonp", 415},
      {nullptr, 415},
      {"application/json; charset=utf-8", 200},
      {"Application/JSON", 200},
  };
  std::vector<std::string> taken;
  for (const auto& c : cases) {
    const std::string name = c.type ? c.type : "none";
    HttpReply r = add(name, {}, c.type);
    EXPECT_EQ(r.status, c.status) << name << ": " << r.body;
    if (c.status == 200) taken.push_back(name);
  }
  EXPECT_EQ(names(), taken);
  // Routes that read their JSON themselves, and one whose every field has a default.
  for (const char* path : {"/api/setup/save", "/api/page-state", "/api/setup/test-key"})
    EXPECT_EQ(srv().request("POST", path, R"({"name":"Mallory"})", {{"Content-Type", "text/plain"}}).status, 415) << path;
  EXPECT_NE(config::_load_settings().value("user_name", ""), "Mallory");
  EXPECT_EQ(srv().request("POST", "/api/select", "", {}).status, 200);
}

}  // namespace
