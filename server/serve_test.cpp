// The served application end to end over loopback: guard, page, assets, routes, limits,
// threads and the live socket.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "server/models.h"
#include "server/serve.h"
#include "tests/testing/test_server.h"

namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;

using e2e::testing::TestServer;

// The whole body of a refusal. The plain HTTP guard test and the WebSocket handshake test both
// compare against it, so a change of wording in the server has to be repeated here.
const char* REFUSAL = "Vantorix is running. Open it from the Vantorix window.";

// Answers for six known paths and gives nullopt for the rest. Keys have no leading slash: the
// request for /vendor/three.min.js is answered from "vendor/three.min.js".
std::optional<std::string> fake_store(std::string_view rel) {
  if (rel == "index.html") return std::string("<html>stored page</html>");
  if (rel == "vendor/three.min.js") return std::string("// three r128");
  // The length is passed because the literal holds NUL bytes: built from the pointer alone, the
  // string would stop after 5 of its 8 bytes.
  if (rel == "models/helmet.glb") return std::string("glTF\x02\0\0\0", 8);
  if (rel == "vendor/fonts/189305bec403.woff2") return std::string("wOF2");
  if (rel == "vendor/LICENSE-three.txt") return std::string("MIT");
  if (rel == "sounds/THEME.OGG") return std::string("OggS");
  return std::nullopt;
}

TestServer::Options release_opts() {
  TestServer::Options o;
  o.release = true;
  o.bundle = fake_store;
  return o;
}

// Walks a first visit: refused without a cookie, then the token in the query is traded for a
// cookie by a redirect, then the page opens with that cookie. A false second argument to get
// leaves the cookie out.
TEST(ServeGuard, RefusesWithoutCookieAndExchangesTheTokenOnce) {
  TestServer srv;
  auto r = srv.get("/", false);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, REFUSAL);
  EXPECT_EQ(r.header("cache-control"), "no-store");
  EXPECT_EQ(r.header("content-type"), "text/plain; charset=utf-8");

  auto ex = srv.get(std::string("/?k=") + TestServer::TOKEN, false);
  EXPECT_EQ(ex.status, 302);
  // The target drops the query, so the request that follows the redirect carries the token in the
  // cookie and no longer in the address.
  EXPECT_EQ(ex.header("location"), "/");
  EXPECT_EQ(ex.body, "");
  ASSERT_EQ(ex.set_cookies().size(), 1u);
  // Compared as a whole, so losing an attribute fails too: HttpOnly hides the cookie from page
  // scripts, SameSite=Strict keeps it off requests coming from other sites.
  EXPECT_EQ(ex.set_cookies()[0], std::string("vtx_s=") + TestServer::TOKEN + "; HttpOnly; Path=/; SameSite=Strict");

  auto page = srv.get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.header("cache-control"), "no-store, no-cache, must-revalidate, max-age=0");
  EXPECT_EQ(page.header("pragma"), "no-cache");
  EXPECT_NE(page.body.find("<html"), std::string::npos);
}

// With no token configured the guard must stay shut, whether a request brings the query parameter,
// a cookie written by hand or the client's usual one.
TEST(ServeGuard, RefusesEveryRequestWhenNoTokenIsSet) {
  TestServer::Options o;
  o.token = "";
  TestServer srv(o);
  EXPECT_EQ(srv.get("/?k=").status, 403);
  EXPECT_EQ(srv.request("GET", "/", "", {{"Cookie", "vtx_s="}}, false).status, 403);
  EXPECT_EQ(srv.get("/favicon.ico").status, 403);
}

TEST(ServePages, AssetsFaviconAndRoutesBehindTheCookie) {
  TestServer srv(release_opts());
  EXPECT_EQ(srv.get("/").body, "<html>stored page</html>");
  auto fav = srv.get("/favicon.ico");
  EXPECT_EQ(fav.status, 204);
  EXPECT_EQ(fav.body, "");
  EXPECT_EQ(srv.get("/favicon.ico", false).status, 403);

  auto three = srv.get("/vendor/three.min.js");
  EXPECT_EQ(three.status, 200);
  EXPECT_EQ(three.header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(three.header("cache-control"), "no-store");
  EXPECT_EQ(three.body, "// three r128");

  // A null type means the content type is not compared for that row.
  struct Case { const char* target; int status; const char* type; };
  // The first four rows pin the type chosen by extension, in upper case too (THEME.OGG). The last
  // five must be 404: a parent step written plainly and percent-encoded, a missing file, a bare
  // folder, and /index.html, which the store does hold but which is served only as "/".
  for (const Case& c : std::initializer_list<Case>{
           {"/models/helmet.glb", 200, "model/gltf-binary"},
           {"/vendor/fonts/189305bec403.woff2", 200, "font/woff2"},
           {"/vendor/LICENSE-three.txt", 200, "text/plain; charset=utf-8"},
           {"/sounds/THEME.OGG", 200, "audio/ogg"},
           {"/models/../index.html", 404, nullptr},
           {"/models/%2e%2e/index.html", 404, nullptr},
           {"/vendor/missing.js", 404, nullptr},
           {"/models/", 404, nullptr},
           {"/index.html", 404, nullptr},
       }) {
    auto r = srv.get(c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    if (c.type) {
      EXPECT_EQ(r.header("content-type"), c.type) << c.target;
    }
    // Under /models/ a 404 must be bare, with neither body nor content type; for the other paths
    // only the status is checked.
    if (c.status == 404 && std::string(c.target).rfind("/models/", 0) == 0) {
      EXPECT_EQ(r.body, "") << c.target;
      EXPECT_FALSE(r.header("content-type")) << c.target;
    }
  }
  // Release mode has no documentation pages.
  for (const char* p : {"/docs", "/redoc", "/openapi.json"}) EXPECT_EQ(srv.get(p).status, 404) << p;
}

TEST(ServeRoutes, CommandModelAndMethods) {
  TestServer srv;
  auto bad = srv.post("/api/command", R"({"mode":"chat"})");
  // The body parses as JSON but lacks "text", so the refusal comes from validation, and loc must
  // lead to the missing field.
  EXPECT_EQ(bad.status, 422);
  ASSERT_TRUE(bad.json().contains("detail"));
  EXPECT_EQ(bad.json()["detail"][0]["loc"], (json{"body", "text"}));
  auto get = srv.get("/api/command");
  // A known path with the wrong method is a 405 naming the allowed one; an unknown path, below, is
  // a 404.
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(get.header("allow"), "POST");
  EXPECT_EQ(srv.get("/api/nothing-here").status, 404);

  // Blank text passes validation, unlike a missing field, and gets a 200.
  auto empty = srv.post("/api/command", R"({"text":"   "})");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.json(), (json{{"reply", ""}}));
  auto ok = srv.post("/api/command", R"({"text":"open notepad"})");
  EXPECT_EQ(ok.status, 200);
  EXPECT_TRUE(ok.json().contains("reply"));

  EXPECT_EQ(srv.get("/openapi.json").status, 200);
  EXPECT_EQ(srv.get("/openapi.json").json()["paths"]["/api/command"]["post"]["operationId"], "command");
}

TEST(ServeLimits, BodyOverTheCapIs413AndTheServerGoesOn) {
  TestServer srv;
  // The wrapping adds 11 characters to the limit plus 10, so the body is 21 bytes over. It is
  // valid JSON, which leaves its size as the only ground for refusal.
  std::string big = R"({"text":")" + std::string(server::JSON_BODY_LIMIT + 10, 'a') + R"("})";
  auto r = srv.post("/api/command", big);
  EXPECT_EQ(r.status, 413);
  // Declared up front with Expect: 100-continue, as curl sends it.
  auto r2 = srv.request("POST", "/api/command", big, {{"Content-Type", "application/json"}, {"Expect", "100-continue"}});
  EXPECT_EQ(r2.status, 413);
  // A refused request with a body is answered without reading it.
  EXPECT_EQ(srv.request("POST", "/api/command", big, {}, false).status, 403);
  // A 422 shows that a request of normal size still gets as far as validation after the oversize
  // ones.
  EXPECT_EQ(srv.post("/api/command", R"({"mode":"chat"})").status, 422);
}

TEST(ServeThreads, APoolHandlerThatBlocksDoesNotHoldUpOthers) {
  std::promise<void> release;
  // A shared future can be copied, so the handler keeps its own copy and the lambda stays
  // copyable.
  auto released = release.get_future().share();
  TestServer::Options o;
  o.extra_routes = [&](server::App& app, server::Context&) {
    app.add("POST", "/t/wait", [released](const server::Request&) {
      // The wait is bounded so that the handler returns even if nobody releases it.
      released.wait_for(std::chrono::seconds(10));
      return server::Response::json({{"waited", true}});
    });
    app.add("POST", "/t/free", [&release](const server::Request&) {
      // A promise can be fulfilled only once; a second post to this route would make set_value
      // throw.
      release.set_value();
      return server::Response::json({{"freed", true}});
    });
    app.add("GET", "/t/loop", [](const server::Request&) { return server::Response::json({{"loop", true}}); },
            {.pool = false});
  };
  // Declared after the promise, so the server is destroyed first, while the reference held by
  // /t/free is still valid.
  TestServer srv(o);
  auto waiting = std::async(std::launch::async, [&] { return srv.post("/t/wait"); });
  // Gives the first post time to reach its handler, so the requests below meet one that is already
  // blocked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(srv.get("/t/loop").json()["loop"], true);
  EXPECT_EQ(srv.post("/t/free").json()["freed"], true);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(waiting.get().json()["waited"], true);
}

TEST(ServeThreads, HeadAnswersHeadersOnly) {
  TestServer srv;
  auto r = srv.request("HEAD", "/favicon.ico");
  EXPECT_EQ(r.status, 204);
  auto page = srv.request("HEAD", "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "");
  // HEAD must report the length of the page it leaves out; a length counted after dropping the
  // body would be 0.
  EXPECT_NE(page.header("content-length"), "0");
}

TEST(ServeLive, HandshakeNeedsTheCookie) {
  TestServer srv;
  auto anon = srv.ws("/ws/live", false);
  EXPECT_EQ(anon->status(), 403);
  EXPECT_EQ(anon->refusal_body(), REFUSAL);
  // Brings its own header list, to send a cookie with a wrong value rather than none.
  auto wrong = std::make_unique<e2e::testing::WsClient>(srv.port(), "/ws/live", server::HeaderList{{"Cookie", "vtx_s=nope"}});
  EXPECT_EQ(wrong->status(), 403);

  auto ws = srv.ws("/ws/live");
  ASSERT_EQ(ws->status(), 101);
  auto m = ws->read();
  ASSERT_EQ(m.type, e2e::testing::WsClient::Message::text);
  // With the right cookie the session sends one text message and then closes normally, with code
  // 1000.
  EXPECT_EQ(json::parse(m.data)["type"], "fallback");
  EXPECT_EQ(ws->read().type, e2e::testing::WsClient::Message::closed);
  EXPECT_EQ(ws->close_code(), 1000);

  EXPECT_EQ(srv.ws("/ws/other")->status(), 404);
}

TEST(ServeLive, SessionsReadAndWriteBothWaysUntilStopped) {
  TestServer::Options o;
  std::atomic<int> ended{0};
  std::weak_ptr<server::WebSocket> seen;
  o.extra_routes = [&](server::App& app, server::Context&) {
    app.websocket("/t/echo", [&ended, &seen](std::shared_ptr<server::WebSocket> ws) {
      // Kept weakly: a shared pointer here would itself keep the session alive, and the expiry
      // check at the end could not pass.
      seen = ws;
      for (;;) {
        auto m = ws->receive();
        if (m.type == server::WebSocket::Message::closed) break;
        // Doubling the data tells a binary echo from a text one: 01 00 comes back as 01 00 01 00,
        // which also shows that NUL bytes survive.
        if (m.type == server::WebSocket::Message::binary) ws->send_binary(m.data + m.data);
        else ws->send_text("echo:" + m.data);
      }
      ++ended;
    });
  };
  // Held by pointer so the test can destroy the server at a chosen moment, with the client still
  // connected, and look at what is left.
  auto srv = std::make_unique<TestServer>(o);
  auto ws = srv->ws("/t/echo");
  ASSERT_EQ(ws->status(), 101);
  ws->send_text("hi");
  EXPECT_EQ(ws->read().data, "echo:hi");
  ws->send_binary(std::string("\x01\x00", 2));
  auto b = ws->read();
  EXPECT_EQ(b.type, e2e::testing::WsClient::Message::binary);
  EXPECT_EQ(b.data, std::string("\x01\x00\x01\x00", 4));
  EXPECT_EQ(ws->read(std::chrono::milliseconds(50)).type, e2e::testing::WsClient::Message::timeout);
  // Stopping the server ends the session's handler, and the session goes with the server: one
  // that outlived it would destroy its stream against a loop already freed.
  srv.reset();
  EXPECT_EQ(ended.load(), 1);
  EXPECT_TRUE(seen.expired());
}

// One keep-alive connection, request after request.
struct KeepAlive {
  // Must stay ahead of the stream, which is built on it and has to be destroyed before it.
  net::io_context ioc;
  beast::tcp_stream stream{ioc};
  // Kept between requests because a read may take in bytes beyond the current answer, and the next
  // read must start with those.
  beast::flat_buffer buf;

  explicit KeepAlive(unsigned short port) {
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  }

  bhttp::response<bhttp::string_body> request(bhttp::verb verb, const std::string& target) {
    bhttp::request<bhttp::empty_body> req{verb, target, 11};
    req.set(bhttp::field::host, "127.0.0.1");
    bhttp::write(stream, req);
    bhttp::response_parser<bhttp::string_body> p;
    // Raises the parser's limit to 64 MiB, well above the 8 MiB answers requested below.
    p.body_limit(64 << 20);
    // An answer to HEAD announces a length but sends no body; without this the parser would wait
    // for bytes that never come.
    p.skip(verb == bhttp::verb::head);
    bhttp::read(stream, buf, p);
    return p.release();
  }

  // How the connection ended when nothing more is sent: eof when the server closed it.
  beast::error_code wait_for_close(std::chrono::seconds limit) {
    beast::error_code got;
    char c;
    stream.expires_after(limit);
    // Asynchronous because a tcp_stream's expiry does not apply to blocking reads. If the limit
    // passes first, the error is Beast's timeout and not eof. The captured locals stay valid
    // because run returns only after the handler.
    stream.async_read_some(net::buffer(&c, 1), [&](beast::error_code ec, std::size_t) { got = ec; });
    // An io_context that ran out of work stays stopped, and run would then return at once; restart
    // clears that.
    ioc.restart();
    ioc.run();
    return got;
  }
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // Repeats a to w with period 23, which does not divide power-of-two block sizes. Losing a
  // 16384-byte block would shift the letters by 8 (16384 = 712 * 23 + 8), so a gap or a repeat
  // shows in the comparison.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

TEST(ServeAnswers, LargeAnswersArriveWholeOnAKeptConnectionAndIdleOnesAreDropped) {
  // Larger than a socket takes at once: the rest is written after the first send.
  const std::string big = pattern(8 << 20);
  server::App app;
  app.add("GET", "/big", [&big](const server::Request&) { return server::Response::bytes(big, "application/octet-stream"); });
  app.add("GET", "/big-loop", [&big](const server::Request&) { return server::Response::bytes(big, "application/octet-stream"); },
          {.pool = false});
  app.add("GET", "/small", [](const server::Request&) { return server::Response::json({{"ok", true}}); });
  // Keeps a reference to the app, so the app, and the string its handlers refer to, are declared
  // earlier and outlive it.
  server::Server http(app);
  // Port 0 lets the system pick a free port, which http.port() then reports.
  http.start({.host = "127.0.0.1", .port = 0, .pool_threads = 4, .idle_timeout = std::chrono::seconds(1)});

  KeepAlive c(http.port());
  auto t0 = std::chrono::steady_clock::now();
  for (const char* target : {"/big", "/big-loop"}) {
    auto r = c.request(bhttp::verb::get, target);
    EXPECT_EQ(r.result_int(), 200) << target;
    // Not EXPECT_EQ, which would print both 8 MiB strings on a failure.
    EXPECT_TRUE(r.body() == big) << target << ": " << r.body().size() << " bytes";
    auto head = c.request(bhttp::verb::head, target);
    EXPECT_EQ(head[bhttp::field::content_length], std::to_string(big.size())) << target;
    EXPECT_EQ(head.body(), "") << target;
  }
  // Requests that keep coming keep the connection past its idle time-out...
  while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(1800)) {
    EXPECT_EQ(c.request(bhttp::verb::get, "/small").body(), R"({"ok":true})");
    // Gaps of 300 ms stay below the 1 s time-out, while the loop runs past 1.8 s: a deadline
    // counted from the connect would have closed the connection midway.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // ...and a connection left idle is closed by the server.
  auto idle_from = std::chrono::steady_clock::now();
  EXPECT_EQ(c.wait_for_close(std::chrono::seconds(5)), net::error::eof);
  // The last pause of 300 ms came before idle_from, so about 700 ms of the time-out remain; 500 ms
  // leaves a margin and still catches a close that comes at once.
  EXPECT_GE(std::chrono::steady_clock::now() - idle_from, std::chrono::milliseconds(500));
}

TEST(ServeAnswers, AnAnswerHttpForbidsIsA500AndTheServerGoesOn) {
  TestServer::Options o;
  o.extra_routes = [](server::App& app, server::Context&) {
    // A 204 may not carry a body. The same handler is registered for the pool and for the loop, so
    // the replacement by a 500 is checked on both paths.
    auto bad = [](const server::Request&) { return server::Response::text("not allowed on a 204", 204); };
    app.add("GET", "/t/bad", bad);
    app.add("GET", "/t/bad-loop", bad, {.pool = false});
  };
  TestServer srv(o);
  for (const char* target : {"/t/bad", "/t/bad-loop"}) {
    auto r = srv.get(target);
    EXPECT_EQ(r.status, 500) << target;
    EXPECT_EQ(r.body, "Internal Server Error") << target;
  }
  EXPECT_EQ(srv.get("/favicon.ico").status, 204);
}

}  // namespace
