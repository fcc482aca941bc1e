// The route table without a network: matching, request models, query parameters, mounts,
// media types and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "server/http.h"
#include "server/models.h"

namespace {

using server::App;
using server::Request;
using server::Response;
namespace fs = std::filesystem;

Request req(std::string method, std::string target, std::string body = "") {
  Request r;
  r.method = std::move(method);
  r.target = std::move(target);
  r.body = std::move(body);
  // As the page sends its bodies.
  if (!r.body.empty()) r.headers.emplace_back("content-type", "application/json");
  server::split_target(r);
  return r;
}

Response echo(const Request& r) {
  return Response::json({{"params", r.params}, {"model", r.model}, {"args", r.args}});
}

TEST(RouteTable, PatternsMethodsAndOrder) {
  App app;
  app.add("GET", "/sites/{slug}", echo, {.name = "site"});
  app.add("GET", "/sites/{slug}/{rel:path}", echo, {.name = "site_file"});
  app.add("GET", "/models/{rel:path}", echo);
  app.add("POST", "/api/x", echo);
  app.add("GET", "/api/x", [](const Request&) { return Response::json({{"get", true}}); });

  auto r = app.handle(req("GET", "/sites/shop/css/a%20b.css?x=1"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(json::parse(r.body)["params"], (json{{"rel", "css/a b.css"}, {"slug", "shop"}}));
  EXPECT_EQ(json::parse(app.handle(req("GET", "/sites/shop")).body)["params"], (json{{"slug", "shop"}}));
  // Not normalised: ".." reaches the handler as sent.
  EXPECT_EQ(json::parse(app.handle(req("GET", "/models/../index.html")).body)["params"]["rel"], "../index.html");
  EXPECT_EQ(json::parse(app.handle(req("GET", "/models/")).body)["params"]["rel"], "");

  EXPECT_EQ(app.handle(req("GET", "/sites/")).status, 404);
  EXPECT_EQ(app.handle(req("GET", "/nowhere")).status, 404);
  EXPECT_EQ(json::parse(app.handle(req("GET", "/nowhere")).body), (json{{"detail", "Not Found"}}));
  auto del = app.handle(req("DELETE", "/api/x"));
  EXPECT_EQ(del.status, 405);
  EXPECT_EQ(del.get_header("Allow"), "GET, HEAD, POST");
  EXPECT_EQ(app.handle(req("PUT", "/sites/a")).status, 405);
  EXPECT_EQ(app.handle(req("HEAD", "/api/x")).status, 200);
  EXPECT_EQ(json::parse(app.handle(req("GET", "/api/x")).body)["get"], true);
}

TEST(RouteTable, RequestModelsFillDefaultsAndRefuseWrongBodies) {
  App app;
  app.add("POST", "/cmd", echo, {.model = &server::models::Cmd});
  app.add("POST", "/pick", echo, {.model = &server::models::Pick});
  app.add("POST", "/run", echo, {.model = &server::models::TrainRun});

  EXPECT_EQ(json::parse(app.handle(req("POST", "/pick", "{}")).body)["model"],
            (json{{"kind", "phone"}, {"id", ""}, {"ids", json::array()}}));
  EXPECT_EQ(json::parse(app.handle(req("POST", "/pick", "")).body)["model"]["kind"], "phone");
  EXPECT_EQ(json::parse(app.handle(req("POST", "/cmd", R"({"text":"hi","extra":1})")).body)["model"],
            (json{{"text", "hi"}, {"mode", "work"}}));
  EXPECT_EQ(json::parse(app.handle(req("POST", "/run", R"({"name":"a","dry":true})")).body)["model"],
            (json{{"name", "a"}, {"values", json::object()}, {"dry", true}}));

  struct Case {
    const char* path;
    const char* body;
    json loc;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/cmd", R"({"mode":"chat"})", {"body", "text"}},
           {"/cmd", R"({"text":5})", {"body", "text"}},
           {"/cmd", R"({"text":null})", {"body", "text"}},
           {"/cmd", R"(["text"])", {"body"}},
           {"/cmd", R"("text")", {"body"}},
           {"/cmd", "", {"body"}},
           {"/cmd", "{not json", {"body", 0}},
           {"/pick", R"({"ids":"a"})", {"body", "ids"}},
           {"/run", R"({"name":"a","values":[]})", {"body", "values"}},
           {"/run", R"({"name":"a","dry":"maybe"})", {"body", "dry"}},
       }) {
    auto r = app.handle(req("POST", c.path, c.body));
    ASSERT_EQ(r.status, 422) << c.body;
    auto detail = json::parse(r.body)["detail"];
    ASSERT_TRUE(detail.is_array()) << c.body;
    EXPECT_EQ(detail[0]["loc"], c.loc) << c.body;
  }
}

TEST(RouteTable, TypedQueryParameters) {
  App app;
  app.add("POST", "/t", echo, {.query = {{"spec", server::Kind::integer, 0}, {"mode", server::Kind::text, "work"},
                                         {"fresh", server::Kind::boolean, false}}});
  EXPECT_EQ(json::parse(app.handle(req("POST", "/t")).body)["args"],
            (json{{"spec", 0}, {"mode", "work"}, {"fresh", false}}));
  EXPECT_EQ(json::parse(app.handle(req("POST", "/t?spec=1&mode=chat+x&fresh=Yes")).body)["args"],
            (json{{"spec", 1}, {"mode", "chat x"}, {"fresh", true}}));
  for (const char* bad : {"/t?spec=abc", "/t?spec=1.5", "/t?fresh=perhaps"}) {
    auto r = app.handle(req("POST", bad));
    EXPECT_EQ(r.status, 422) << bad;
    EXPECT_EQ(json::parse(r.body)["detail"][0]["loc"][0], "query") << bad;
  }
  // A required parameter has no default: absent, the handler does not run; empty, it does.
  app.add("GET", "/need", echo, {.query = {{"dev", server::Kind::text, nullptr, true}}});
  auto missing = app.handle(req("GET", "/need"));
  EXPECT_EQ(missing.status, 422);
  EXPECT_EQ(json::parse(missing.body)["detail"][0]["loc"], (json{"query", "dev"}));
  EXPECT_EQ(json::parse(app.handle(req("GET", "/need?dev=")).body)["args"], (json{{"dev", ""}}));
}

TEST(RouteTable, BodyLimitAndHandlerFailures) {
  App app;
  app.add("POST", "/small", echo, {.body_limit = 10});
  app.add("GET", "/boom", [](const Request&) -> Response { throw std::runtime_error("broken"); });
  EXPECT_EQ(app.handle(req("POST", "/small", "0123456789")).status, 200);
  EXPECT_EQ(app.handle(req("POST", "/small", "0123456789a")).status, 413);
  auto boom = app.handle(req("GET", "/boom"));
  EXPECT_EQ(boom.status, 500);
  EXPECT_EQ(boom.body, "Internal Server Error");
}

TEST(RouteTable, MiddlewareRunsBeforeRouting) {
  App app;
  app.add("GET", "/x", echo);
  app.set_middleware([](const Request& r) -> std::optional<Response> {
    if (r.header("X-Ok")) return std::nullopt;
    return Response::text("no", 403);
  });
  EXPECT_EQ(app.handle(req("GET", "/x")).status, 403);
  EXPECT_EQ(app.handle(req("GET", "/unknown")).status, 403);
  Request ok = req("GET", "/x");
  ok.headers.emplace_back("x-ok", "1");
  EXPECT_EQ(app.handle(ok).status, 200);
}

TEST(RouteTable, MountsServeOnlyFilesInsideTheirFolder) {
  fs::path root = fs::temp_directory_path() / ("vtx-mount-" + std::to_string(::getpid()));
  fs::create_directories(root / "pub" / "sub");
  std::ofstream(root / "pub" / "a.js") << "js";
  std::ofstream(root / "pub" / "sub" / "b.glb") << "glb";
  std::ofstream(root / "secret.txt") << "secret";
  fs::create_symlink(root / "secret.txt", root / "pub" / "link.txt");

  App app;
  app.mount("/models", root / "pub");
  app.add("GET", "/models/{rel:path}", [](const Request&) { return Response::text("store"); });
  auto a = app.handle(req("GET", "/models/a.js"));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "js");
  EXPECT_EQ(a.content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(app.handle(req("GET", "/models/sub/b.glb")).content_type, "model/gltf-binary");
  for (const char* miss : {"/models/../secret.txt", "/models/sub/../a.js", "/models/%2e%2e/secret.txt",
                           "/models/sub%5c..%5ca.js", "/models/a.js%00", "/models/link.txt", "/models/sub",
                           "/models", "/models/", "/models/none.js"})
    EXPECT_EQ(app.handle(req("GET", miss)).status, 404) << miss;
  EXPECT_EQ(app.handle(req("POST", "/models/a.js")).status, 405);
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(MediaTypes, ByLowerCasedExtension) {
  struct Case { const char* name; const char* type; };
  for (const Case& c : std::initializer_list<Case>{
           {"vendor/three.min.js", "text/javascript; charset=utf-8"},
           {"vendor/fonts.css", "text/css; charset=utf-8"},
           {"vendor/fonts/189305bec403.woff2", "font/woff2"},
           {"models/helmet.glb", "model/gltf-binary"},
           {"models/HELMET.GLB", "model/gltf-binary"},
           {"sounds/vantorix_theme.ogg", "audio/ogg"},
           {"index.html", "text/html; charset=utf-8"},
           {"vendor/LICENSE-three.txt", "text/plain; charset=utf-8"},
           {"vendor/.js", "application/octet-stream"},
           {"vendor/..js", "application/octet-stream"},
           {"vendor.js/README", "application/octet-stream"},
           {"a.json", "application/octet-stream"},
       })
    EXPECT_EQ(server::media_type(c.name), c.type) << c.name;
}

TEST(Requests, CookiesAndQueryTakeTheLastValue) {
  Request r = req("GET", "/?k=a&k=b%2Bc&empty");
  r.headers = {{"cookie", "x=1; vtx_s=old"}, {"cookie", " vtx_s = new ;y=2"}};
  EXPECT_EQ(r.cookie("vtx_s"), "new");
  EXPECT_EQ(r.cookie("y"), "2");
  EXPECT_FALSE(r.cookie("z"));
  EXPECT_EQ(r.query("k"), "b+c");
  EXPECT_EQ(r.query("empty"), "");
  EXPECT_FALSE(r.query("none"));
}

}  // namespace
