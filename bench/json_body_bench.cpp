// The worst JSON bodies through each JSON route: 1 MiB deep, wide, one long string and many
// escapes, next to a plain 1 KB body. Prints the time per request and the slowest answer to a
// GET /favicon.ico sent while the heavy request is in flight (goal: a few milliseconds; the
// loop thread must never hold a heavy body).
//   json_body_bench [requests per cell, default 3]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/testing/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::testing::TestServer;

constexpr std::size_t MIB = 1u << 20;

std::string plain() {
  std::string s = R"({"text":"hello there","mode":"work","note":")";
  s += std::string(1000 - s.size() - 2, 'x');
  return s + "\"}";
}
std::string deep() {
  const std::size_t n = MIB / 2 - 16;
  return R"({"text":"hi","x":)" + std::string(n, '[') + std::string(n, ']') + "}";
}
std::string wide() {
  std::string s = "{";
  for (int i = 0; s.size() < MIB - 32; ++i) s += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return s + R"(,"text":"hi"})";
}
std::string long_string() { return R"({"text":")" + std::string(MIB - 16, 'a') + "\"}"; }
std::string escapes() {
  std::string s = R"({"text":")";
  while (s.size() < MIB - 16) s += "\\u00e9\\n\\\"";
  return s + "\"}";
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::atoi(argv[1]) : 3;
  TestServer srv;
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"plain 1 KB", plain()}, {"deep", deep()}, {"wide", wide()}, {"long string", long_string()},
      {"escapes", escapes()}};
  const char* routes[] = {"/api/command",    "/api/page-state", "/api/setup/save", "/api/setup/test-key",
                          "/api/persona",    "/api/tts-voice",  "/api/tts-voice/eleven"};
  std::printf("%-22s %-12s %8s %10s %14s\n", "route", "body", "status", "ms/req", "favicon max ms");
  for (const char* route : routes) {
    for (const auto& [name, body] : bodies) {
      double total = 0, favicon_max = 0;
      int status = 0;
      for (int i = 0; i < reps; ++i) {
        std::atomic<bool> done{false};
        std::thread side([&] {
          while (!done.load()) {
            auto t0 = Clock::now();
            srv.get("/favicon.ico");
            favicon_max = std::max(favicon_max, ms(Clock::now() - t0));
          }
        });
        auto t0 = Clock::now();
        status = srv.post(route, body).status;
        total += ms(Clock::now() - t0);
        done = true;
        side.join();
      }
      std::printf("%-22s %-12s %8d %10.2f %14.2f\n", route, name, status, total / reps, favicon_max);
    }
  }
  return 0;
}
