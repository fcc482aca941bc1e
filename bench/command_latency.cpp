// Time from a typed command to its reply through the real server: POST /api/command on one kept
// connection, one command at a time, the model and the skills faked on loopback and answering at
// once, so what is measured is our own time. Every subsystem is wired as in the program. Two
// commands: one the model answers, one the router answers. Prints one line per command that a side-by-side script can read:
//   command_latency kind=<model|router> n=<count> p50_ms=<..> p99_ms=<..> mean_ms=<..> fake_connections=<..>
//   command_latency [commands, default 400] [model|router: only that one, for a profile]
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "tests/testing/assistant.h"

namespace {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// One kept keep-alive connection to the server, as the page's browser holds one.
class Client {
 public:
  Client(unsigned short port, std::string cookie) : stream_(io_), port_(port), cookie_(std::move(cookie)) {
    stream_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    stream_.socket().set_option(tcp::no_delay(true));
  }
  json command(const std::string& text) {
    bhttp::request<bhttp::string_body> req{bhttp::verb::post, "/api/command", 11};
    req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port_));
    req.set(bhttp::field::cookie, cookie_);
    req.set(bhttp::field::content_type, "application/json");
    req.keep_alive(true);
    req.body() = json{{"text", text}}.dump();
    req.prepare_payload();
    bhttp::write(stream_, req);
    bhttp::response<bhttp::string_body> res;
    bhttp::read(stream_, buf_, res);
    if (res.result_int() != 200) throw std::runtime_error("status " + std::to_string(res.result_int()));
    return json::parse(res.body());
  }

 private:
  net::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buf_;
  unsigned short port_;
  std::string cookie_;
};

void report(const char* kind, std::vector<double> ms, size_t connections) {
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[static_cast<size_t>(p / 100.0 * static_cast<double>(ms.size() - 1))]; };
  double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
  std::printf("command_latency kind=%s n=%zu p50_ms=%.3f p99_ms=%.3f mean_ms=%.3f fake_connections=%zu\n", kind,
              ms.size(), pct(50), pct(99), mean, connections);
}

// Runs `text` n times after a few unmeasured ones; fails when the reply is not `want`.
std::vector<double> run(Client& c, const std::string& text, const std::string& want, int n) {
  std::vector<double> ms;
  for (int i = -20; i < n; ++i) {
    auto t0 = Clock::now();
    json r = c.command(text);
    double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (r.value("reply", "") != want) throw std::runtime_error("unexpected reply: " + r.dump());
    if (i >= 0) ms.push_back(took);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 400;
  if (n < 1) n = 1;
  std::string only = argc > 2 ? argv[2] : "";
  try {
    e2e::testing::Assistant b;
    b.start({.gemini_key = "AIza-bench-key-0000", .test_mode = true});
    vantorix_main::wire_program();
    b.bind("open_website", [](const json&) { return std::string("Opening YouTube, sir."); });
    b.gem.fallback(fakes::gemini_text("Here is one, sir."));
    Client c(b.srv().port(), b.srv().cookie());

    if (only != "router") {
      size_t before = b.gem.connections();
      auto model = run(c, "tell me something about the moon", "Here is one, sir.", n);
      report("model", model, b.gem.connections() - before);
    }
    if (only != "model") {
      size_t before = b.gem.connections();
      auto routed = run(c, "youtube kholo", "Opening YouTube, sir.", n);
      report("router", routed, b.gem.connections() - before);
    }
    b.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "command_latency: %s\n", e.what());
    return 1;
  }
  return 0;
}
