// What another page may do with the session cookie that the browser sends along: nothing that
// changes anything. The real server and its real routes, the cookie always sent; only the page's
// own origin (or a caller that names none) gets through, only the page frames what the server
// answers, and a JSON route takes only JSON.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "server/testing/panels.h"
#include "settings/config.h"

namespace {

using e2e::testing::HttpReply;
using e2e::testing::TestServer;
using server::HeaderList;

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
  // A GET that acts on a phone is held to the same rule; the reading ones answer anyone.
  EXPECT_EQ(srv().request("GET", "/api/bridge/call?dev=br-x&action=echo", "", {{"Sec-Fetch-Site", "same-site"}}).status,
            403);
  EXPECT_EQ(srv().request("GET", "/api/bridge/call?dev=br-x&action=echo", "", {{"Origin", "http://evil.example"}}).status,
            403);
  EXPECT_EQ(srv().request("GET", "/api/home", "", {{"Origin", "http://evil.example"}, {"Sec-Fetch-Site", "same-site"}})
                .status,
            200);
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
  // The token exchange is a GET, and a page elsewhere cannot know the token anyway.
  EXPECT_EQ(srv().request("GET", "/?k=" + srv().token(), "", {{"Sec-Fetch-Site", "cross-site"}}, false).status, 302);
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
