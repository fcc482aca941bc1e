#include "base/ws_server.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// A plain blocking client with a time limit on every read.
struct Client {
  struct Got {
    enum Kind { text, binary, closed, timeout } kind = closed;
    std::string data;
  };

  net::io_context ioc;
  websocket::stream<beast::tcp_stream> ws{ioc};
  beast::flat_buffer buf;

  beast::error_code connect(int port) {
    beast::error_code ec;
    beast::get_lowest_layer(ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
    if (!ec) ws.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
    return ec;
  }
  void send(const std::string& data, bool binary = false) {
    ws.binary(binary);
    ws.write(net::buffer(data));
  }
  Got read(std::chrono::milliseconds limit = 5s) {
    bool done = false;
    beast::error_code result;
    buf.clear();
    ws.async_read(buf, [&](beast::error_code ec, std::size_t) {
      done = true;
      result = ec;
    });
    ioc.restart();
    ioc.run_for(limit);
    if (!done) {
      beast::get_lowest_layer(ws).cancel();
      ioc.restart();
      ioc.run();
      return {Got::timeout, {}};
    }
    if (result) return {Got::closed, {}};
    return {ws.got_binary() ? Got::binary : Got::text, beast::buffers_to_string(buf.data())};
  }
  int close_code() const { return static_cast<int>(ws.reason().code); }
};

// Records what the server's sessions saw.
struct Log {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<ws::Closed> closed;
  std::shared_ptr<ws::Session> last;

  bool wait_closed(std::size_t n) {
    std::unique_lock<std::mutex> g(mu);
    return cv.wait_for(g, 5s, [&] { return closed.size() >= n; });
  }
};

// Echoes every message with its type; "close" closes with 4001, "throw" throws.
ws::Server::SessionHandler echo(Log& log) {
  return [&log](std::shared_ptr<ws::Session> s) {
    {
      std::lock_guard<std::mutex> g(log.mu);
      log.last = s;
    }
    std::weak_ptr<ws::Session> w = s;
    s->on_message([w](const ws::Message& m) {
      auto s = w.lock();
      if (m.data == "close") return s->close(4001, "asked");
      if (m.data == "throw") throw std::runtime_error("handler broke");
      if (m.type == ws::Message::binary) s->send_binary(m.data);
      else s->send_text(m.data);
    });
    s->on_closed([&log](const ws::Closed& c) {
      std::lock_guard<std::mutex> g(log.mu);
      log.closed.push_back(c);
      log.cv.notify_all();
    });
  };
}

bool eventually(const std::function<bool()>& cond) {
  for (int i = 0; i < 500 && !cond(); ++i) std::this_thread::sleep_for(10ms);
  return cond();
}

TEST(WsServer, EchoesTextAndBinaryAndReportsHowSessionsEnd) {
  Log log;
  ws::Server srv(echo(log));
  ws::Listening l = srv.listen("127.0.0.1", 0);
  ASSERT_TRUE(l.ok()) << l.error;
  ASSERT_GT(l.port, 0);
  EXPECT_EQ(srv.port(), l.port);
  EXPECT_TRUE(srv.listening());

  Client c;
  ASSERT_FALSE(c.connect(l.port));
  c.send("hallo \xe2\x82\xac");
  auto got = c.read();
  EXPECT_EQ(got.kind, Client::Got::text);
  EXPECT_EQ(got.data, "hallo \xe2\x82\xac");
  c.send(std::string("\0\1\2", 3), true);
  got = c.read();
  EXPECT_EQ(got.kind, Client::Got::binary);
  EXPECT_EQ(got.data, std::string("\0\1\2", 3));

  // Sent from a thread of the test's own: all arrive, in order.
  std::shared_ptr<ws::Session> session;
  {
    std::lock_guard<std::mutex> g(log.mu);
    session = log.last;
  }
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->peer().empty());
  std::thread([session] {
    for (int i = 0; i < 50; ++i) session->send_text(std::to_string(i));
  }).join();
  for (int i = 0; i < 50; ++i) ASSERT_EQ(c.read().data, std::to_string(i));

  c.send("close");
  EXPECT_EQ(c.read().kind, Client::Got::closed);
  EXPECT_EQ(c.close_code(), 4001);
  ASSERT_TRUE(log.wait_closed(1));
  EXPECT_FALSE(session->is_open());
  EXPECT_FALSE(session->send_text("late"));

  // A peer that closes normally, one that vanishes, and a handler that throws.
  Client normal, gone, broken;
  ASSERT_FALSE(normal.connect(l.port));
  ASSERT_FALSE(gone.connect(l.port));
  ASSERT_FALSE(broken.connect(l.port));
  normal.ws.close(websocket::close_reason(websocket::close_code::normal, "bye"));
  beast::get_lowest_layer(gone.ws).close();
  broken.send("throw");
  EXPECT_EQ(broken.read().kind, Client::Got::closed);
  EXPECT_EQ(broken.close_code(), 1011);
  ASSERT_TRUE(log.wait_closed(4));
  std::lock_guard<std::mutex> g(log.mu);
  int clean = 0, errors = 0;
  for (const auto& c : log.closed) {
    if (c.error.empty()) {
      ++clean;
    } else {
      ++errors;
    }
    if (c.code == 1000) {
      EXPECT_EQ(c.reason, "bye");
    }
  }
  EXPECT_EQ(clean, 3);   // the 4001 and 1011 closes and the normal one
  EXPECT_EQ(errors, 1);  // the vanished peer
}

// A frame sent from the loop's own thread, then one from another thread while the first waits:
// they leave in the order they were sent (a bridge's welcome before the first command), and what
// was sent before a close goes before it.
TEST(WsServer, FramesLeaveInTheOrderTheyWereSentFromAnyThread) {
  ws::Server srv([](std::shared_ptr<ws::Session> s) {
    std::weak_ptr<ws::Session> w = s;
    s->on_message([w](const ws::Message& m) {
      auto s = w.lock();
      s->send_text("first");
      std::thread([s] { s->send_text("second"); }).join();
      if (m.data == "then close") {
        std::thread([s] { s->send_text("third"); }).join();
        s->close(4002, "done");
      }
    });
  });
  ws::Listening l = srv.listen("127.0.0.1", 0);
  ASSERT_TRUE(l.ok()) << l.error;
  Client c;
  ASSERT_FALSE(c.connect(l.port));
  c.send("go");
  EXPECT_EQ(c.read().data, "first");
  EXPECT_EQ(c.read().data, "second");
  c.send("then close");
  EXPECT_EQ(c.read().data, "first");
  EXPECT_EQ(c.read().data, "second");
  EXPECT_EQ(c.read().data, "third");
  EXPECT_EQ(c.read().kind, Client::Got::closed);
  EXPECT_EQ(c.close_code(), 4002);
}

TEST(WsServer, ListenFailuresComeBackAsText) {
  ws::Server first(nullptr);
  ws::Listening taken = first.listen("127.0.0.1", 0);
  ASSERT_TRUE(taken.ok()) << taken.error;

  struct Case {
    std::string host;
    int port;
    std::string error_begins;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", taken.port, "system_error: cannot bind 127.0.0.1:" + std::to_string(taken.port) + ": "},
      {"127.0.0.1", 70000, "out_of_range: port must be 0-65535"},
      {"no such host.invalid", 0, "runtime_error: cannot resolve no such host.invalid: "},
  };
  for (const auto& c : cases) {
    ws::Server srv(nullptr);
    ws::Listening l = srv.listen(c.host, c.port);
    EXPECT_FALSE(l.ok()) << c.host << ":" << c.port;
    EXPECT_EQ(l.error.rfind(c.error_begins, 0), 0u) << l.error;
    EXPECT_FALSE(srv.listening());
    EXPECT_EQ(srv.port(), 0);
  }
  ws::Server again(nullptr);
  EXPECT_NE(again.listen("127.0.0.1", taken.port).error.find("in use"), std::string::npos);
}

TEST(WsServer, CloseListenerRefusesNewConnectionsButKeepsOpenOnes) {
  Log log;
  ws::Server srv(echo(log));
  int port = srv.listen("127.0.0.1", 0).port;
  ASSERT_GT(port, 0);
  Client kept;
  ASSERT_FALSE(kept.connect(port));

  std::thread([&srv] { srv.close_listener(); }).join();
  ASSERT_TRUE(eventually([&] { return !srv.listening(); }));
  Client late;
  EXPECT_EQ(late.connect(port), net::error::connection_refused);

  kept.send("still here");
  EXPECT_EQ(kept.read().data, "still here");
  srv.close_listener();  // twice is harmless
}

TEST(WsServer, OversizedMessageEndsTheSession) {
  Log log;
  ws::Server srv(echo(log), {.max_message = 1024});
  int port = srv.listen("127.0.0.1", 0).port;
  Client c;
  ASSERT_FALSE(c.connect(port));
  c.send(std::string(1024, 'a'));
  EXPECT_EQ(c.read().data.size(), 1024u);
  c.send(std::string(1025, 'a'));
  EXPECT_EQ(c.read().kind, Client::Got::closed);
  EXPECT_EQ(c.close_code(), 1009);
  EXPECT_TRUE(log.wait_closed(1));
}

TEST(WsServer, DestroyedWithOpenSessionsPromptly) {
  Log log;
  Client a, b;
  auto t0 = std::chrono::steady_clock::now();
  {
    ws::Server srv(echo(log));
    int port = srv.listen("127.0.0.1", 0).port;
    ASSERT_FALSE(a.connect(port));
    ASSERT_FALSE(b.connect(port));
    a.send("x");
    EXPECT_EQ(a.read().data, "x");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);
  EXPECT_EQ(a.read(2s).kind, Client::Got::closed);
  // The session handlers must not keep their sessions alive past the server.
  std::weak_ptr<ws::Session> last;
  {
    std::lock_guard<std::mutex> g(log.mu);
    last = log.last;
    log.last.reset();
  }
  EXPECT_TRUE(last.expired());
}

}  // namespace
