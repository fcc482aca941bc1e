/*
 * Runs ws::Client against live peers on the loopback address: ws::Server instances for exchanges,
 * closes and pings, and a scripted HTTP server for handshakes that must fail. The WsClient tests
 * read on the test's own thread, while the WsClientReader tests call start_reader() first and then
 * take messages with receive() or only send. Server handlers run on the server's loop thread, so
 * what they record for a test is guarded by a mutex and awaited through a condition variable with
 * a deadline.
 */
#include "base/ws_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/ws_server.h"
#include "tests/fakes/script_http.h"

using namespace std::chrono_literals;

namespace {

// An echo server that answers "close" by closing with code 4000, and stays quiet on "quiet".
struct Echo {
  ws::Server srv{[](std::shared_ptr<ws::Session> s) {
                   // The session stores the handler below, so a shared pointer captured there
                   // would form a cycle that lasts until the session finishes and drops its
                   // handlers.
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
  // Initialised after srv, which it calls. Port 0 lets the system choose a free port; a failed
  // listen leaves 0 here.
  int port = srv.listen("127.0.0.1", 0).port;
  std::string url(const std::string& path = "/x?a=1") const { return "ws://127.0.0.1:" + std::to_string(port) + path; }
};

// Returns a copy of the error so that its fields can be checked after the catch. If f returns
// normally, the test is marked failed and a placeholder lets the caller go on; other exception
// types pass through.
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
  // The length is needed because the first byte is zero: built from the literal alone, the string
  // would be empty.
  std::string bytes("\x00\x01\xff", 3);
  c.send_binary(bytes);
  m = c.read();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, ws::Message::binary);
  EXPECT_EQ(m->data, bytes);
  c.send_text("close");
  // This read must come before the checks below, as closed() has meaning only once read() has
  // given no value.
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
  // The lower-case name must find "Date", so the lookup has to ignore case. A missing header gives
  // an empty optional, which compares unequal.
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
  // No request was counted, so the handshake failed before the upgrade request went out.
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

  // The read limit is far above the total, so only the 300 ms for the whole connection can end the
  // second read. The first exchange shows that the connection works until then; its "ping" is
  // ordinary text that gets echoed.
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
  // This address is well formed, so it gets past parsing and fails on connecting, provided nothing
  // listens on port 1.
  EXPECT_EQ(error_of([&] { ws::Client::connect("ws://127.0.0.1:1/"); }).kind(), ws::ClientError::connect);
}

TEST(WsClientReader, SendsFromSeveralThreadsArriveWholeAndInTheOrderEachThreadSent) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> got;
  // The handlers use mu, cv and got by reference. Those are declared before the server and so
  // outlive it, and its destructor joins the loop thread.
  ws::Server srv{[&](std::shared_ptr<ws::Session> s) {
                   s->on_message([&](const ws::Message& m) {
                     std::lock_guard<std::mutex> g(mu);
                     got.push_back(m.data);
                     cv.notify_all();
                   });
                 },
                 {.thread_name = "sink"}};
  int port = srv.listen("127.0.0.1", 0).port;
  auto c = ws::Client::connect("ws://127.0.0.1:" + std::to_string(port) + "/");
  c.start_reader();
  constexpr int N = 200;
  std::vector<std::thread> senders;
  for (char who : {'a', 'b', 'c'})
    senders.emplace_back([&c, who] {
      // Sender, counter, then padding: for 'a' and i = 12 this is "a12" followed by 300 more a's,
      // 303 bytes in all.
      for (int i = 0; i < N; ++i) c.send_binary(std::string(1, who) + std::to_string(i) + std::string(300, who));
    });
  for (auto& t : senders) t.join();
  std::unique_lock<std::mutex> lk(mu);
  // Joining the senders shows only that their calls returned; arrival is known once all 600
  // messages are counted.
  ASSERT_TRUE(cv.wait_for(lk, 10s, [&] { return got.size() == 3 * N; }));
  // Threads may interleave freely, so the expected counter is kept per sender, starting at 0.
  std::map<char, int> next;
  for (const auto& m : got) {
    // With 12 expected, the size must be 1 + 2 + 300 = 303, and the next line extracts 303 - 301 =
    // 2 digits. This has to be an ASSERT: a shorter message would make that subtraction wrap
    // around.
    ASSERT_EQ(m.size(), 1 + std::to_string(next[m[0]]).size() + 300);
    EXPECT_EQ(m.substr(1, m.size() - 301), std::to_string(next[m[0]]++));
  }
}

TEST(WsClientReader, AnswersPingsWhileNobodyTakesMessagesAndReportsThePeersClose) {
  std::mutex mu;
  std::condition_variable cv;
  int pongs = 0;
  std::shared_ptr<ws::Session> session;
  ws::Server srv{[&](std::shared_ptr<ws::Session> s) {
                   std::weak_ptr<ws::Session> w = s;
                   s->on_pong([&] {
                     std::lock_guard<std::mutex> g(mu);
                     ++pongs;
                     cv.notify_all();
                   });
                   s->on_message([w](const ws::Message& m) {
                     if (auto s = w.lock(); s && m.data == "bye") s->close(4001, "over and out");
                   });
                   s->send_text("first");
                 },
                 {.ping_interval = 1s, .thread_name = "pinger"}};
  int port = srv.listen("127.0.0.1", 0).port;
  auto c = ws::Client::connect("ws://127.0.0.1:" + std::to_string(port) + "/");
  c.start_reader();
  {
    // The server drops a peer that stays silent past a second interval: the pong keeps it.
    std::unique_lock<std::mutex> lk(mu);
    // Two pongs take about two seconds, with "first" left untaken meanwhile. The lock must be
    // released after this block, since the pong handler needs mu and would otherwise stall the
    // server's loop.
    ASSERT_TRUE(cv.wait_for(lk, 10s, [&] { return pongs >= 2; }));
  }
  auto r = c.receive(1s);
  ASSERT_EQ(r.kind, ws::Received::message);
  EXPECT_EQ(r.msg.data, "first");
  // An empty queue on a live connection is a timeout, distinct from closed.
  EXPECT_EQ(c.receive(10ms).kind, ws::Received::timeout);
  c.send_text("bye");
  EXPECT_EQ(c.receive(5s).kind, ws::Received::closed);
  EXPECT_EQ(c.closed().code, 4001);
  EXPECT_EQ(c.closed().reason, "over and out");
  c.close();
  c.close();
  EXPECT_THROW(c.send_text("late"), ws::ClientError);
}

TEST(WsClientReader, CloseFromOneThreadEndsAnotherThreadsWaitAndSendsCodeAndReason) {
  std::mutex mu;
  std::condition_variable cv;
  ws::Closed seen;
  bool ended = false;
  ws::Server srv{[&](std::shared_ptr<ws::Session> s) {
                   s->on_closed([&](const ws::Closed& c) {
                     std::lock_guard<std::mutex> g(mu);
                     seen = c;
                     ended = true;
                     cv.notify_all();
                   });
                 },
                 {.thread_name = "quiet"}};
  int port = srv.listen("127.0.0.1", 0).port;
  auto c = ws::Client::connect("ws://127.0.0.1:" + std::to_string(port) + "/");
  c.start_reader();
  // Nothing ensures that receive() is already waiting when close() runs; either order has to give
  // closed, long before the 30 s are up.
  std::thread waiter([&] { EXPECT_EQ(c.receive(30s).kind, ws::Received::closed); });
  c.close(4002, "done here");
  waiter.join();
  std::unique_lock<std::mutex> lk(mu);
  // The server reports the end on its own thread, perhaps after close() has returned. The flag
  // also covers a notification sent before this wait begins.
  ASSERT_TRUE(cv.wait_for(lk, 5s, [&] { return ended; }));
  EXPECT_EQ(seen.code, 4002);
  EXPECT_EQ(seen.reason, "done here");
}
