// The built sites on the assistant's own server and on the static listener: the site's folder
// only, its page for a folder, its service worker allowed there, and nothing else on the
// listener. At the assistant's address a site goes to the listener while it runs; without it the
// page server serves the site sandboxed, its files to the sandboxed page without the cookie.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "core/agent/server_face.h"
#include "core/bridge/bridge.h"
#include "server/testing/panels.h"
#include "server/wire.h"

namespace {

namespace fs = std::filesystem;
using e2e::testing::HttpReply;
using server::HeaderList;

class SitesPanel : public server::testing::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    settings.set("sites_dir", sites.string());
    put(sites / "tea-shop" / "index.html", "<html><title>Tea</title></html>");
    put(sites / "tea-shop" / "sw.js", "self.addEventListener('fetch', () => {});");
    put(sites / "tea-shop" / "manifest.json", "{}");
    put(sites / "tea-shop" / "icon.svg", "<svg/>");
    put(sites / "tea-shop" / "notes.xyz", "plain");
    put(sites / "tea-shop" / "js" / "sw.js", "// nested");
    fs::create_directories(sites / "tea-shop" / "empty");
    put(sites / "other" / "index.html", "other site");
    put(root.path() / "settings.json", "{\"gemini_api_key\": \"secret\"}");
    fs::create_symlink(root.path() / "settings.json", sites / "tea-shop" / "link.json");
    fs::create_directory_symlink(root.path(), sites / "escape");
    // A sub-folder whose page is a link to a file outside the sites folder.
    fs::create_directories(sites / "tea-shop" / "deep");
    fs::create_symlink(root.path() / "settings.json", sites / "tea-shop" / "deep" / "index.html");
  }
  void TearDown() override {
    server::stop_static_listener();
    PanelTest::TearDown();
  }
  base::testing::TempDir root;
  fs::path sites = root.path() / "Sites";
};

// A built page at the page server in an origin of its own: no cookie, no same-origin API; and,
// in the same policy, framed by no other page.
const char* const SANDBOX = "sandbox allow-scripts allow-forms allow-popups; frame-ancestors 'self'";

TEST_F(SitesPanel, ServesTheSiteFolderInASandbox) {
  HttpReply moved = srv().get("/sites/Tea%20Shop");
  EXPECT_EQ(moved.status, 307);
  EXPECT_EQ(moved.header("location"), "/sites/Tea%20Shop/");
  EXPECT_EQ(moved.body, "");

  HttpReply page = srv().get("/sites/Tea%20Shop/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<html><title>Tea</title></html>");
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.header("cache-control"), "no-cache");
  EXPECT_FALSE(page.header("service-worker-allowed"));
  EXPECT_EQ(srv().get("/sites/tea-shop/index.html").body, page.body);
  auto etag = page.header("etag");
  ASSERT_TRUE(etag);
  HttpReply same = srv().request("GET", "/sites/tea-shop/", "", {{"If-None-Match", *etag}});
  EXPECT_EQ(same.status, 304);
  for (const HttpReply* r : {&moved, &page, &same}) {
    int policies = 0;
    for (const auto& [name, value] : r->headers) policies += name == "content-security-policy";
    EXPECT_EQ(policies, 1);
    EXPECT_EQ(r->header("content-security-policy"), SANDBOX);
    EXPECT_EQ(r->header("x-frame-options"), "SAMEORIGIN");
  }

  struct Case {
    const char* path;
    const char* type;
    const char* worker;  // Service-Worker-Allowed, "" for none
  } files[] = {
      {"/sites/tea-shop/sw.js", "text/javascript; charset=utf-8", "/sites/tea-shop/"},
      {"/sites/tea-shop/js/sw.js", "text/javascript; charset=utf-8", "/sites/tea-shop/"},
      {"/sites/tea-shop/manifest.json", "application/json", ""},
      {"/sites/tea-shop/icon.svg", "image/svg+xml", ""},
      {"/sites/tea-shop/notes.xyz", "text/plain; charset=utf-8", ""},
  };
  for (const auto& c : files) {
    HttpReply r = srv().get(c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.header("content-type"), c.type) << c.path;
    EXPECT_EQ(r.header("service-worker-allowed").value_or(""), c.worker) << c.path;
    EXPECT_EQ(r.header("content-security-policy"), SANDBOX) << c.path;
  }
}

// Every way out of the site's folder, and every missing file, is the same bare 404.
const char* const OUTSIDE[] = {
    "/sites/tea-shop/../other/index.html",
    "/sites/tea-shop/%2e%2e/%2e%2e/settings.json",
    "/sites/tea-shop/..%2F..%2Fsettings.json",
    "/sites/tea-shop/%2Fetc%2Fpasswd",
    "/sites/tea-shop/link.json",
    "/sites/tea-shop/deep/",
    "/sites/tea-shop/deep",
    "/sites/escape/settings.json",
    "/sites/../Sites/other/",
    "/sites/tea-shop/empty/",
    "/sites/tea-shop/missing.html",
    "/sites/nowhere/",
    "/sites/tea-shop/a%00b",
};

TEST_F(SitesPanel, NothingOutsideTheSiteFolderIsServed) {
  for (const char* path : OUTSIDE) {
    HttpReply r = srv().get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body, "") << path;
    EXPECT_EQ(r.header("content-security-policy"), SANDBOX) << path;
  }
}

// A sandboxed page has an origin of its own: the browser asks for its files cross-site and
// without the cookie (an Origin of "null" where the request is CORS).
const HeaderList FROM_THE_SANDBOX[] = {
    {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "style"}},
    {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "cors"}, {"Sec-Fetch-Dest", "script"}, {"Origin", "null"}},
    {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}},
    {},
};

TEST_F(SitesPanel, WithoutTheListenerASandboxedPageGetsItsOwnFilesAndNothingElse) {
  for (const HeaderList& h : FROM_THE_SANDBOX) {
    const std::string how = h.empty() ? "bare" : h.back().second;
    for (const char* method : {"GET", "HEAD"})
      for (const char* path : {"/sites/tea-shop/", "/sites/tea-shop/icon.svg", "/sites/Tea%20Shop/js/sw.js"}) {
        HttpReply r = srv().request(method, path, "", h, /*with_cookie=*/false);
        EXPECT_EQ(r.status, 200) << method << " " << path << " " << how;
        EXPECT_EQ(r.header("content-security-policy"), SANDBOX) << path;
      }
    EXPECT_EQ(srv().request("GET", "/sites/tea-shop/icon.svg", "", h, false).body, "<svg/>");
    for (const char* path : OUTSIDE) {
      HttpReply r = srv().request("GET", path, "", h, false);
      EXPECT_EQ(r.status, 404) << path << " " << how;
      EXPECT_EQ(r.body, "") << path;
    }
    // The same page asks for anything else: the assistant's page, its API, a site's bare name.
    struct Other {
      const char* method;
      const char* target;
    } others[] = {
        {"GET", "/api/devices"}, {"GET", "/api/home"},      {"GET", "/favicon.ico"},
        {"GET", "/sites/"},      {"GET", "/sites//x.css"},  {"GET", "/sites/tea-shop"}, {"POST", "/sites/tea-shop/"},
        {"POST", "/api/home/add"},
    };
    for (const auto& o : others) {
      HttpReply r = srv().request(o.method, o.target, "", h, false);
      EXPECT_EQ(r.status, 403) << o.method << " " << o.target << " " << how;
      EXPECT_EQ(r.header("cache-control"), "no-store") << o.target;
    }
    // The assistant's page: refused, but for a tab of its own, which gets the small page that
    // starts nothing.
    HttpReply page = srv().request("GET", "/", "", h, false);
    if (how == "document") {
      EXPECT_EQ(page.body, server::opened_by_another_page().body);
    } else {
      EXPECT_EQ(page.status, 403) << how;
    }
  }
  EXPECT_TRUE(adb.calls().empty());
}

TEST_F(SitesPanel, WhileTheListenerRunsTheAssistantsAddressSendsASiteThere) {
  settings.set("sites_port", "0");
  settings.set("sites_lan", "false");
  server::StaticListener& l = server::start_static_listener(srv().ctx());
  const std::string there = "http://localhost:" + std::to_string(l.port());
  struct Move {
    const char* method;
    const char* target;
  } moves[] = {
      {"GET", "/sites/tea-shop/?from=chat&x=%20"},
      {"GET", "/sites/Tea%20Shop"},
      {"HEAD", "/sites/tea-shop/js/sw.js"},
      {"GET", "/sites/nowhere/missing.css"},
  };
  for (const auto& m : moves) {
    HttpReply r = srv().request(m.method, m.target, "", {{"Sec-Fetch-Site", "same-origin"}});
    EXPECT_EQ(r.status, 307) << m.target;
    EXPECT_EQ(r.header("location"), there + m.target) << m.target;
    EXPECT_EQ(r.body, "") << m.target;
  }
  HttpReply page = e2e::testing::http(l.port(), "GET", "/sites/tea-shop/?from=chat&x=%20", "",
                                      {{"Host", "localhost:" + std::to_string(l.port())}});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<html><title>Tea</title></html>");
  // There the files are the listener's to give: the assistant's address holds to its cookie.
  for (const HeaderList& h : FROM_THE_SANDBOX)
    EXPECT_EQ(srv().request("GET", "/sites/tea-shop/icon.svg", "", h, false).status, 403);

  // Once it stops, the page server serves the site itself again.
  server::stop_static_listener();
  HttpReply here = srv().get("/sites/tea-shop/");
  EXPECT_EQ(here.status, 200);
  EXPECT_EQ(here.header("content-security-policy"), SANDBOX);
  EXPECT_EQ(srv().request("GET", "/sites/tea-shop/icon.svg", "", FROM_THE_SANDBOX[0], false).status, 200);
}

TEST_F(SitesPanel, TheStaticListenerServesSitesAndTheInstallerAndNothingElse) {
  server::StaticListener l(srv().ctx(), "127.0.0.1", 0);
  const unsigned short port = l.port();
  auto get = [&](const std::string& target, const std::string& method = "GET") {
    return e2e::testing::http(port, method, target, "", {{"Host", "localhost:" + std::to_string(port)}});
  };
  // The assistant's own address is another name for the same site as its page: never served.
  HttpReply moved = e2e::testing::http(port, "GET", "/sites/tea-shop/?a=1");
  EXPECT_EQ(moved.status, 307);
  EXPECT_EQ(moved.header("location"), "http://localhost:" + std::to_string(port) + "/sites/tea-shop/?a=1");
  // The new address is the listener's own: its port, and a path whatever the request sent.
  struct Move {
    const char* target;
    const char* host;
    const char* location;
  } moves[] = {
      {"@evil.example/x", "127.0.0.1", "/@evil.example/x"},
      {"@evil.example/x", "127.0.0.1:1", "/@evil.example/x"},
      {".evil.example/", "127.0.0.1", "/.evil.example/"},
      {"/sites/tea-shop/", "127.0.0.1:1@evil.example", "/sites/tea-shop/"},
  };
  for (const auto& m : moves) {
    HttpReply r = e2e::testing::http(port, "GET", m.target, "", {{"Host", m.host}});
    EXPECT_EQ(r.header("location"), "http://localhost:" + std::to_string(port) + m.location) << m.target << " " << m.host;
  }
  HttpReply page = get("/sites/tea-shop/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<html><title>Tea</title></html>");
  EXPECT_EQ(page.header("x-content-type-options"), "nosniff");
  // Another site than the assistant's: its pages keep their origin, and with it their storage
  // and service worker.
  EXPECT_FALSE(page.header("content-security-policy"));
  EXPECT_EQ(get("/sites/tea-shop/sw.js").header("service-worker-allowed"), "/sites/tea-shop/");
  EXPECT_FALSE(get("/sites/tea-shop/sw.js").header("content-security-policy"));
  EXPECT_EQ(get("/sites/tea-shop", "HEAD").status, 307);
  EXPECT_EQ(get("/sites/tea-shop/", "HEAD").status, 200);
  for (const char* path : OUTSIDE) {
    HttpReply r = get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body, "") << path;
  }
  // No API, no page, no listing, no other method.
  for (const char* path : {"/api/command", "/api/devices", "/", "/sites/", "/sites", "/models/x.glb", "/ws/live"}) {
    HttpReply r = get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.header("x-content-type-options"), "nosniff") << path;
  }
  EXPECT_EQ(get("/api/command", "POST").status, 404);
  EXPECT_EQ(get("/sites/tea-shop/", "POST").status, 404);

  EXPECT_EQ(get("/bridge.apk").status, 404);
  put(program.path() / "VantorixBridge-debug.apk", "PK package");
  HttpReply apk = get("/bridge.apk");
  EXPECT_EQ(apk.status, 200);
  EXPECT_EQ(apk.body, "PK package");
  EXPECT_EQ(apk.header("content-disposition"), "attachment; filename=\"VantorixBridge.apk\"");
  EXPECT_EQ(apk.header("x-content-type-options"), "nosniff");

  // A port that is taken: another one the system picks.
  server::StaticListener second(srv().ctx(), "127.0.0.1", port);
  EXPECT_NE(second.port(), port);
  EXPECT_NE(second.port(), 0);
  EXPECT_EQ(e2e::testing::http(second.port(), "GET", "/sites/tea-shop/", "", {{"Host", "localhost"}}).status, 200);
}

TEST_F(SitesPanel, TheProcessListenerGivesTheLinksItsPortAndLanAddress) {
  seams::Scoped<seams::Server> face(seams::server);
  wiring::Registry registry;
  server::wire(registry);
  settings.set("sites_port", "0");
  settings.set("sites_lan", "false");
  server::StaticListener& l = server::start_static_listener(srv().ctx());
  EXPECT_EQ(l.host(), "127.0.0.1");
  EXPECT_EQ(&server::start_static_listener(srv().ctx()), &l);
  const std::string port = std::to_string(l.port());
  EXPECT_EQ(agent::static_listener::pc_link("/sites/tea-shop/"), "http://localhost:" + port + "/sites/tea-shop/");
  EXPECT_EQ(agent::static_listener::lan_link("/sites/tea-shop/"), "");
  EXPECT_EQ(e2e::testing::http(l.port(), "GET", "/sites/tea-shop/", "", {{"Host", "localhost"}}).status, 200);
  server::stop_static_listener();
  EXPECT_EQ(agent::static_listener::pc_link("/x"), "http://localhost:8000/x");

  // By default on every interface, and the phone link names the PC's LAN address.
  settings.set("sites_lan", "true");
  server::StaticListener& lan = server::start_static_listener(srv().ctx());
  EXPECT_EQ(lan.host(), "0.0.0.0");
  std::string ip = bridge::lan_ip();
  EXPECT_EQ(agent::static_listener::lan_link("/bridge.apk"),
            ip == "127.0.0.1" ? std::string() : "http://" + ip + ":" + std::to_string(lan.port()) + "/bridge.apk");
  EXPECT_EQ(e2e::testing::http(lan.port(), "GET", "/sites/tea-shop/", "", {{"Host", "192.168.7.7"}}).status, 200);
  server::stop_static_listener();
}

}  // namespace
