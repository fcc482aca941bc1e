// The built application without a network: the session guard's cases, developer and release
// page serving, and what start-up sets up.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "core/loop/agent.h"
#include "server/server.h"
#include "tests/testing/test_server.h"

namespace {

using server::Request;
using server::Response;
namespace fs = std::filesystem;

const std::string TOKEN = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_abcde";

Request req(std::string target, std::string cookie = "") {
  Request r;
  r.method = "GET";
  r.target = std::move(target);
  server::split_target(r);
  if (!cookie.empty()) r.headers.emplace_back("cookie", "vtx_s=" + cookie);
  return r;
}

// A program folder of the test's own with a page folder under it.
struct Here {
  fs::path dir;
  explicit Here(bool vendor = true) {
    dir = fs::temp_directory_path() / ("vtx-here-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir / "web" / "models");
    if (vendor) fs::create_directories(dir / "web" / "vendor");
    write("index.html", "<html>one</html>");
    write("models/helmet.glb", "glTF");
    if (vendor) write("vendor/three.min.js", "three");
  }
  ~Here() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& rel, const std::string& bytes) { std::ofstream(dir / "web" / rel, std::ios::binary) << bytes; }
  static inline int counter = 0;
};

std::unique_ptr<server::Module> make(server::LoadOptions o, const std::string& token = TOKEN) {
  e2e::testing::data_dir();
  o.start_bridge = false;
  o.trace = false;
  auto m = server::build(o);
  m->ctx.set_session(token);
  return m;
}

TEST(SessionGuard, Cases) {
  Here here;
  auto m = make({.release = false, .here = here.dir});
  const auto& app = m->app;
  std::string almost = TOKEN.substr(0, TOKEN.size() - 1);
  struct Case {
    std::string target;
    std::string cookie;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"/", "", 403},
           {"/?k=" + TOKEN, "", 302},
           {"/?k=" + TOKEN, "stale-cookie-of-an-earlier-run", 302},
           {"/?k=wrong", TOKEN, 200},
           {"/?k=", "", 403},
           {"/?k=" + almost, "", 403},
           {"/?k=" + almost + "x", "", 403},
           {"/?k=" + TOKEN + "x", "", 403},
           {"/?k=%C3%A9" + TOKEN.substr(2), "", 403},
           {"/index.html?k=" + TOKEN, "", 403},
           {"/api/command?k=" + TOKEN, "", 403},
           {"/favicon.ico", "", 403},
           {"/models/helmet.glb", "", 403},
           {"/favicon.ico", TOKEN, 204},
           {"/favicon.ico", almost, 403},
           {"/nowhere", "", 403},
       }) {
    Response r = app.handle(req(c.target, c.cookie));
    EXPECT_EQ(r.status, c.status) << c.target << " cookie " << c.cookie;
    if (r.status == 403) {
      EXPECT_EQ(r.body, "Vantorix is running. Open it from the Vantorix window.");
      EXPECT_EQ(r.get_header("Cache-Control"), "no-store");
      EXPECT_FALSE(r.get_header("Set-Cookie"));
    }
    if (r.status == 302) {
      EXPECT_EQ(r.get_header("Location"), "/");
      EXPECT_EQ(r.get_header("Set-Cookie"), "vtx_s=" + TOKEN + "; HttpOnly; Path=/; SameSite=Strict");
    }
  }
  // Any method may make the exchange.
  Request post = req("/?k=" + TOKEN);
  post.method = "POST";
  EXPECT_EQ(app.handle(post).status, 302);
}

TEST(SessionGuard, NoTokenRefusesEverything) {
  Here here;
  auto m = make({.release = false, .here = here.dir}, "");
  EXPECT_EQ(m->app.handle(req("/?k=")).status, 403);
  EXPECT_EQ(m->app.handle(req("/", "")).status, 403);
  Request empty_cookie = req("/");
  empty_cookie.headers.emplace_back("cookie", "vtx_s=");
  EXPECT_EQ(m->app.handle(empty_cookie).status, 403);
  EXPECT_FALSE(m->ctx.session_ok(std::string_view("")));
}

TEST(DeveloperMode, PageFromDiskReadAfreshAndMountsFirst) {
  Here here;
  auto m = make({.release = false, .here = here.dir});
  const auto& app = m->app;
  auto page = app.handle(req("/", TOKEN));
  EXPECT_EQ(page.body, "<html>one</html>");
  here.write("index.html", "<html>two</html>");
  EXPECT_EQ(app.handle(req("/", TOKEN)).body, "<html>two</html>");
  // The disk mounts answer before the store routes.
  auto three = app.handle(req("/vendor/three.min.js", TOKEN));
  EXPECT_EQ(three.status, 200);
  EXPECT_EQ(three.body, "three");
  EXPECT_EQ(app.handle(req("/models/helmet.glb", TOKEN)).content_type, "model/gltf-binary");
  // No sounds folder: the store route answers, and there is no store.
  auto snd = app.handle(req("/sounds/vantorix_theme.ogg", TOKEN));
  EXPECT_EQ(snd.status, 404);
  EXPECT_EQ(snd.body, "");
  // Documentation pages exist in developer mode (behind the guard).
  EXPECT_EQ(app.handle(req("/docs", TOKEN)).status, 200);
  EXPECT_EQ(app.handle(req("/docs")).status, 403);
  auto api = json::parse(app.handle(req("/openapi.json", TOKEN)).body);
  EXPECT_EQ(api["components"]["schemas"]["Cmd"]["required"], (json{"text"}));

  fs::remove(here.dir / "web" / "index.html");
  EXPECT_EQ(app.handle(req("/", TOKEN)).status, 500);
}

TEST(DeveloperMode, WithoutVendorFolderTheStoreRouteAnswers404) {
  Here here(false);
  auto m = make({.release = false, .here = here.dir});
  EXPECT_EQ(m->app.handle(req("/vendor/three.min.js", TOKEN)).status, 404);
}

TEST(DeveloperMode, MissingModelsFolderStopsStartUp) {
  Here here;
  fs::remove_all(here.dir / "web" / "models");
  e2e::testing::data_dir();
  EXPECT_THROW(server::build({.release = false, .here = here.dir, .start_bridge = false, .trace = false}),
               std::runtime_error);
  // A loaded store needs no folder.
  server::AssetLookup store = [](std::string_view) { return std::optional<std::string>(); };
  EXPECT_NO_THROW(server::build({.release = true, .here = here.dir, .bundle = store, .start_bridge = false, .trace = false}));
}

TEST(ReleaseMode, StoreOnlyNoDiskAndNoDocs) {
  Here here;
  int page_reads = 0;
  server::AssetLookup store = [&page_reads](std::string_view rel) -> std::optional<std::string> {
    if (rel == "index.html") {
      ++page_reads;
      return "<html>stored</html>";
    }
    if (rel == "models/helmet.glb") return "stored glb";
    return std::nullopt;
  };
  auto m = make({.release = true, .here = here.dir, .bundle = store});
  const auto& app = m->app;
  EXPECT_EQ(app.handle(req("/", TOKEN)).body, "<html>stored</html>");
  EXPECT_EQ(page_reads, 1);
  EXPECT_EQ(app.handle(req("/models/helmet.glb", TOKEN)).body, "stored glb");
  // The disk folder is not mounted.
  EXPECT_EQ(app.handle(req("/vendor/three.min.js", TOKEN)).status, 404);
  for (const char* p : {"/docs", "/redoc", "/openapi.json"}) EXPECT_EQ(app.handle(req(p, TOKEN)).status, 404) << p;
  for (const auto& r : app.routes()) EXPECT_NE(r.type, server::App::Route::mount) << r.path;
}

TEST(ReleaseMode, TheBuiltInStoreIsUsedByDefault) {
  Here here;
  auto m = make({.release = true, .here = here.dir});
  ASSERT_TRUE(m->ctx.bundle);
  auto page = m->app.handle(req("/", TOKEN));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body, "<html>one</html>");
}

TEST(StartUp, OneAgentSharedByTheRoutes) {
  Here here;
  e2e::testing::data_dir();  // before the agent reads any setting
  auto agent = std::make_shared<agent::Agent>();
  auto m = make({.release = false, .here = here.dir, .agent = agent});
  EXPECT_EQ(m->ctx.agent, agent);
  auto fresh = make({.release = false, .here = here.dir});
  ASSERT_TRUE(fresh->ctx.agent);
}

}  // namespace
