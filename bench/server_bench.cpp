// The server's own time per request on loopback: a guarded JSON route with a trivial handler on
// the worker pool, hit by 16 keep-alive clients at once. Prints requests per second and the
// latency percentiles of each run, then the medians over the runs (goal: p99 under 1 ms).
//   server_bench [requests per client, default 5000] [clients, default 16] [pool|loop] [quiet|busy]
//                [runs, default 5]
// With "loop" the handler runs on the event loop instead of the pool (the hand-off's cost). With
// "busy" every core is held by a busy loop at a lower priority (nice 10) meanwhile, as the user's
// own programs would hold them.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/process.h"
#include "tests/testing/test_server.h"

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// One keep-alive connection sending `n` requests; the latency of each in microseconds.
std::vector<double> client(unsigned short port, const std::string& cookie, int n) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  stream.socket().set_option(tcp::no_delay(true));
  bhttp::request<bhttp::string_body> req{bhttp::verb::post, "/bench/ping", 11};
  req.set(bhttp::field::host, "127.0.0.1");
  req.set(bhttp::field::cookie, cookie);
  req.set(bhttp::field::content_type, "application/json");
  req.body() = R"({"n":1})";
  req.prepare_payload();
  beast::flat_buffer buf;
  std::vector<double> lat;
  lat.reserve(n);
  for (int i = 0; i < n; ++i) {
    auto t0 = Clock::now();
    bhttp::write(stream, req);
    bhttp::response<bhttp::string_body> res;
    bhttp::read(stream, buf, res);
    lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (res.result_int() != 200) {
      std::fprintf(stderr, "unexpected status %u\n", res.result_int());
      std::exit(1);
    }
  }
  return lat;
}

double pct(const std::vector<double>& sorted, double p) {
  std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1));
  return sorted[i];
}

}  // namespace

// Busy loops at nice 10, one per core, until the object goes.
class BusyCores {
 public:
  BusyCores() {
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      if (auto pid = process::start_detached({"nice", "-n", "10", "sh", "-c", "while :; do :; done"}))
        pids_.push_back(*pid);
  }
  ~BusyCores() {
    std::vector<std::string> kill{"kill"};
    for (int pid : pids_) kill.push_back(std::to_string(pid));
    if (pids_.size()) process::run(kill);
  }
  std::size_t size() const { return pids_.size(); }

 private:
  std::vector<int> pids_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int main(int argc, char** argv) {
  int per_client = argc > 1 ? std::atoi(argv[1]) : 5000;
  int clients = argc > 2 ? std::atoi(argv[2]) : 16;
  bool on_pool = !(argc > 3 && std::string(argv[3]) == "loop");
  bool busy = argc > 4 && std::string(argv[4]) == "busy";
  int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
  setenv("VANTORIX_TEST", "1", 1);

  e2e::testing::TestServer::Options o;
  o.pool_threads = 32;
  o.extra_routes = [on_pool](server::App& app, server::Context&) {
    static const server::Model Ping{"Ping", {{"n", server::Kind::integer, 0}}};
    app.add("POST", "/bench/ping", [](const server::Request& r) {
      return server::Response::json({{"ok", true}, {"n", r.model["n"]}});
    }, {.pool = on_pool, .model = &Ping, .name = "ping"});
  };
  e2e::testing::TestServer srv(o);
  client(srv.port(), srv.cookie(), 200);  // warm-up

  std::optional<BusyCores> hogs;
  if (busy) hogs.emplace();
  const char* where = on_pool ? "pool" : "loop";
  std::vector<double> rates, p99s;
  for (int run = 0; run < runs; ++run) {
    std::vector<std::vector<double>> parts(clients);
    std::vector<std::thread> threads;
    auto t0 = Clock::now();
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&, c] { parts[c] = client(srv.port(), srv.cookie(), per_client); });
    for (auto& t : threads) t.join();
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();

    std::vector<double> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    std::sort(all.begin(), all.end());
    rates.push_back(static_cast<double>(all.size()) / secs);
    p99s.push_back(pct(all, 99));
    std::printf("server guarded JSON route (%s, %s), %d clients x %d requests: %.0f requests/s, "
                "p50 %.0f us, p90 %.0f us, p99 %.0f us, p99.9 %.0f us, max %.0f us\n",
                where, busy ? "busy" : "quiet", clients, per_client, rates.back(), pct(all, 50), pct(all, 90),
                p99s.back(), pct(all, 99.9), all.back());
  }
  std::printf("median of %d runs (%s, %s%s): %.0f requests/s, p99 %.0f us\n", runs, where, busy ? "busy" : "quiet",
              busy ? (", " + std::to_string(hogs->size()) + " busy loops at nice 10").c_str() : "", median(rates),
              median(p99s));
  return 0;
}
