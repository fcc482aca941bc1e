#pragma once
// The serving loop of the browser tests' server programs: the app on 127.0.0.1 at a port the
// system picks, announced as "PORT <n>" on standard output, until standard input closes (the
// test runner went away), `quit` is set, or ten minutes pass.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "server/serve.h"

namespace browser_tests {

inline int serve_until_done(const server::App& app, std::atomic<bool>& quit) {
  server::Server http(app);
  http.start({.host = "127.0.0.1", .port = 0, .pool_threads = 8});
  std::printf("PORT %u\n", static_cast<unsigned>(http.port()));
  std::fflush(stdout);
  std::thread([&quit] {
    char buf[256];
    while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
    }
    quit = true;
  }).detach();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!quit && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  http.request_exit();
  http.wait();
  return 0;
}

}  // namespace browser_tests
