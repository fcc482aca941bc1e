// The server at its limits: malformed or oversize requests get an answer before the close, and
// running out of descriptors makes the accept loop wait instead of spin.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/limits.h"
#include "platform/tcp.h"
#include "server/serve.h"
#include "tests/testing/test_server.h"

namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using e2e::testing::TestServer;

std::string raw(unsigned short port, const std::string& bytes) { return e2e::testing::exchange(port, bytes, false); }

TEST(ServeBadRequests, EachGetsItsAnswerAndTheConnectionCloses) {
  TestServer srv;
  const std::string cookie = "Cookie: " + srv.cookie() + "\r\n";
  const std::string chunked = "POST /api/page-state HTTP/1.1\r\nHost: x\r\n" + cookie +
                              "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    std::string request;
    const char* status_line;
  };
  const Case cases[] = {
      {"GET /favicon.ico HTTP/1.1\r\nHost: x\r\n" + cookie + "X-Big: " + std::string(17 * 1024, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 "},
      {"GET /" + std::string(9 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n" + cookie + "\r\n", "HTTP/1.1 414 "},
      {"GET /" + std::string(20 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414 "},
      {"garbage\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/9.9\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/1.1\r\nBad Header\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\n", "HTTP/1.1 400 "},
      // Bodies whose chunks cannot be read: a size that is no number, data longer than its size.
      {chunked + "zz\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 400 "},
      {chunked + "2\r\n{}}}\r\n0\r\n\r\n", "HTTP/1.1 400 "},
      {chunked + "2;\x01\r\n{}\r\n0\r\n\r\n", "HTTP/1.1 400 "},
  };
  for (const auto& c : cases) {
    std::string got = raw(srv.port(), c.request);
    EXPECT_EQ(got.substr(0, std::string(c.status_line).size()), c.status_line) << c.request.substr(0, 60);
    EXPECT_NE(got.find("Connection: close\r\n"), std::string::npos) << got.substr(0, 200);
  }
  EXPECT_EQ(srv.get("/favicon.ico").status, 204);
}

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(ServeAccept, OutOfDescriptorsTheLoopWaitsAndServesOnceOneFrees) {
  TestServer srv;
  ASSERT_EQ(srv.get("/favicon.ico").status, 204);
  ASSERT_TRUE(platform::set_open_files_limit(open_descriptors() + 24));
  // Idle clients until this process (both ends live here) has no descriptor left.
  net::io_context ioc;
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 200; ++i) {
    tcp::socket s(ioc);
    beast::error_code ec;
    s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), srv.port()), ec);
    if (ec) break;
    idle.push_back(std::move(s));
  }
  // The server has hit the limit now; a spinning accept loop would burn a core meanwhile.
  const std::clock_t cpu0 = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  EXPECT_LT(cpu_ms, 200.0) << "CPU used in 500 ms while out of descriptors";
  idle.clear();
  platform::raise_open_files_limit();
  EXPECT_EQ(srv.get("/favicon.ico").status, 204);
}

// A server others may flood keeps to its bound: one connection beyond it is closed as soon as it
// is accepted, the ones it holds are served on, and a place that frees takes a new one.
TEST(ServeAccept, BeyondItsBoundANewConnectionIsClosedAtOnceAndAFreedPlaceIsTakenAgain) {
  using Clock = std::chrono::steady_clock;
  server::App app;
  app.add("GET", "/x", [](const server::Request&) { return server::Response::empty(204); }, {.pool = false});
  server::Server http(app);
  // Idle connections stay far longer than the test: only the bound closes one.
  http.start({.host = "127.0.0.1", .port = 0, .idle_timeout = std::chrono::seconds(600), .max_connections = 3});
  const std::string request = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";
  auto answered = [&](platform::TcpClient& c) {
    try {
      c.send_all(request, 10);
      auto got = c.receive(4096, 10);
      return got && got->starts_with("HTTP/1.1 204 ");
    } catch (const std::system_error&) {
      return false;
    }
  };
  // Closed by the server within 10 s (a reset too), rather than held.
  auto closed = [](platform::TcpClient& c) {
    try {
      auto got = c.receive(4096, 10);
      return got && got->empty();
    } catch (const std::system_error&) {
      return true;
    }
  };
  std::vector<std::unique_ptr<platform::TcpClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<platform::TcpClient>("127.0.0.1", http.port(), 10));
    ASSERT_TRUE(answered(*held.back())) << "connection " << i;
  }
  platform::TcpClient beyond("127.0.0.1", http.port(), 10);
  EXPECT_TRUE(closed(beyond)) << "the connection beyond the bound";
  for (auto& c : held) EXPECT_TRUE(answered(*c)) << "a held connection";

  held.pop_back();
  // The server sees the close a moment later; until then a new connection is still one too many.
  bool served = false;
  for (const Clock::time_point until = Clock::now() + std::chrono::seconds(30); !served && Clock::now() < until;) {
    try {
      platform::TcpClient fresh("127.0.0.1", http.port(), 10);
      served = answered(fresh);
    } catch (const std::system_error&) {
    }
  }
  EXPECT_TRUE(served) << "a new connection once one of the held ones closed";
}

TEST(ServeIdle, AServerThatHasWorkedUsesNoCpuOnceItIsIdle) {
  TestServer srv;
  // Pool and loop routes on several connections at once, so that workers and both loops woke.
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(srv.get("/api/setup/state").status, 200);
        EXPECT_EQ(srv.get("/favicon.ico").status, 204);
      }
    });
  for (auto& t : clients) t.join();
  const std::clock_t cpu0 = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  EXPECT_LT(cpu_ms, 50.0) << "CPU used in 500 ms of idleness";
}

// A loop polls for a moment after its last event instead of sleeping at once, and so does the
// worker that watches the queue after a pool handler's answer; the moment must end, or a server
// that answered once would hold a core for good.
TEST(ServeIdle, LoopsAndWorkersPollOnlyForAMomentAfterTheLastRequest) {
  struct Case {
    const char* who;
    bool pool;
    server::ServeOptions opts;
  };
  const Case cases[] = {
      {"a loop polling 40 ms", false,
       {.host = "127.0.0.1", .port = 0, .loop_poll = std::chrono::milliseconds(40)}},
      {"a worker watching 40 ms", true,
       {.host = "127.0.0.1", .port = 0, .loop_poll = {}, .pool_poll = std::chrono::milliseconds(40)}},
  };
  for (const Case& c : cases) {
    server::App app;
    app.add("GET", "/x", [](const server::Request&) { return server::Response::empty(204); }, {.pool = c.pool});
    server::Server http(app);
    http.start(c.opts);
    // Several connections, so every loop answered.
    for (int i = 0; i < 3; ++i)
      EXPECT_NE(raw(http.port(), "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n").find(" 204 "),
                std::string::npos);
    const std::clock_t cpu0 = std::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    EXPECT_LT(cpu_ms, 250.0) << "CPU used in 500 ms after the last request, " << c.who;
  }
}

}  // namespace

namespace {

std::size_t entries(const char* folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(ServeLive, ClosedSessionsLeaveNothingBehind) {
  TestServer::Options o;
  o.extra_routes = [](server::App& app, server::Context&) {
    app.websocket("/t/one", [](std::shared_ptr<server::WebSocket> ws) {
      while (ws->receive().type != server::WebSocket::Message::closed) {
      }
    });
  };
  TestServer srv(o);
  auto settled = [&](std::size_t fds, std::size_t threads) {
    // Handler threads and sockets end on their own a moment after the close; wait for that.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      if (srv.http_server().websocket_sessions() == 0 && entries("/proc/self/fd") <= fds &&
          entries("/proc/self/task") <= threads)
        return true;
      std::this_thread::yield();
    }
    return false;
  };
  {
    auto ws = srv.ws("/t/one");  // the first session warms what stays (pools, buffers)
    ASSERT_EQ(ws->status(), 101);
    ws->close();
  }
  ASSERT_TRUE(settled(entries("/proc/self/fd"), entries("/proc/self/task") + 1));
  const std::size_t fds = entries("/proc/self/fd"), threads = entries("/proc/self/task");
  for (int i = 0; i < 2000; ++i) {
    auto ws = srv.ws("/t/one");
    ASSERT_EQ(ws->status(), 101);
    ws->close();
  }
  EXPECT_TRUE(settled(fds, threads)) << srv.http_server().websocket_sessions() << " sessions, "
                                     << entries("/proc/self/fd") << " descriptors (" << fds << " before), "
                                     << entries("/proc/self/task") << " threads (" << threads << " before)";
}

}  // namespace
