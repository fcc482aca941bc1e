#include "base/ws_client.h"

#include <gtest/gtest.h>

#include "base/ws_server.h"
#include "tests/fakes/script_http.h"

using namespace std::chrono_literals;

namespace {

// An echo server that answers "close" by closing with code 4000, and stays quiet on "quiet".
struct Echo {
  ws::Server srv{[](std::shared_ptr<ws::Session> s) {
                   std::weak_ptr<ws::Session> w = s;
                   s->on_message([w](const ws::Message& m) {
                     auto s = w.lock();
                     if (!s) return;
                     if (m.data == "close") return s->close(4000, "bye");
                     if (m.data == "quiet") return;
                     if (m.type == ws::Message::binary) s->send_binary(m.data);
                     else s->send_text(m.data);
                   });
                 },
                 {.thread_name = "echo"}};
  int port = srv.listen("127.0.0.1", 0).port;
  std::string url(const std::string& path = "/x?a=1") const { return "ws://127.0.0.1:" + std::to_string(port) + path; }
};

ws::ClientError error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ws::ClientError& e) {
    return e;
  }
  ADD_FAILURE() << "no ClientError";
  return ws::ClientError(ws::ClientError::io, "none");
}

}  // namespace

TEST(WsClient, ExchangesMessagesAndSeesTheClose) {
  Echo echo;
  ASSERT_GT(echo.port, 0);
  auto c = ws::Client::connect(echo.url());
  c.send_text("hello");
  auto m = c.read();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, ws::Message::text);
  EXPECT_EQ(m->data, "hello");
  std::string bytes("\x00\x01\xff", 3);
  c.send_binary(bytes);
  m = c.read();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, ws::Message::binary);
  EXPECT_EQ(m->data, bytes);
  c.send_text("close");
  EXPECT_FALSE(c.read());
  EXPECT_EQ(c.closed().code, 4000);
  EXPECT_EQ(c.closed().reason, "bye");
}

TEST(WsClient, ARefusedUpgradeCarriesTheStatusAndHeaders) {
  fakes::ScriptedHttp fake;
  fake.push({403, "no", "text/plain", {{"Date", "Sat, 19 Dec 2026 08:00:00 GMT"}}, {}});
  std::string url = "ws://127.0.0.1:" + std::to_string(fake.port()) + "/v1?T=1";
  auto e = error_of([&] { ws::Client::connect(url, {.headers = {{"Origin", "chrome-extension://x"}}}); });
  EXPECT_EQ(e.kind(), ws::ClientError::refused);
  EXPECT_EQ(e.status(), 403);
  EXPECT_EQ(e.header("date"), "Sat, 19 Dec 2026 08:00:00 GMT");
  auto req = fake.requests().at(0);
  EXPECT_EQ(req.target, "/v1?T=1");
  EXPECT_EQ(req.header("Origin"), "chrome-extension://x");
  EXPECT_EQ(req.header("Upgrade"), "websocket");
}

TEST(WsClient, AnUntrustedCertificateFailsTheTlsStep) {
  fakes::ScriptedHttp fake(fakes::Tls::self_signed);
  auto e = error_of([&] { ws::Client::connect("wss://127.0.0.1:" + std::to_string(fake.port()) + "/"); });
  EXPECT_EQ(e.kind(), ws::ClientError::tls) << e.what();
  EXPECT_EQ(fake.count(), 0u);
}

TEST(WsClient, EveryWaitHasItsTimeOut) {
  // A server that takes the connection but never answers the upgrade.
  fakes::ScriptedHttp slow;
  slow.push({200, "", "text/plain", {}, 3s});
  auto e = error_of([&] {
    ws::Client::connect("ws://127.0.0.1:" + std::to_string(slow.port()) + "/", {.connect_timeout = 200ms});
  });
  EXPECT_EQ(e.kind(), ws::ClientError::timeout);
  EXPECT_STREQ(e.what(), "no connection within 200 ms");

  Echo echo;
  auto c = ws::Client::connect(echo.url(), {.read_timeout = 200ms});
  c.send_text("quiet");
  e = error_of([&] { c.read(); });
  EXPECT_EQ(e.kind(), ws::ClientError::timeout);
  EXPECT_STREQ(e.what(), "nothing received within 200 ms");

  auto d = ws::Client::connect(echo.url(), {.read_timeout = 10s, .total_timeout = 300ms});
  d.send_text("ping");
  ASSERT_TRUE(d.read());
  d.send_text("quiet");
  e = error_of([&] { d.read(); });
  EXPECT_EQ(e.kind(), ws::ClientError::timeout);
  EXPECT_STREQ(e.what(), "the connection's 300 ms ran out");
}

TEST(WsClient, AddressesItCannotUse) {
  for (const char* url : {"http://127.0.0.1/", "ws://", "127.0.0.1:80"})
    EXPECT_EQ(error_of([&] { ws::Client::connect(url); }).kind(), ws::ClientError::bad_url) << url;
  EXPECT_EQ(error_of([&] { ws::Client::connect("ws://127.0.0.1:1/"); }).kind(), ws::ClientError::connect);
}
