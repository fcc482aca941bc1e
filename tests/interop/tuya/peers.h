#pragma once
// The independent peers of the Tuya interoperability tests: node programs over the npm packages
// tuyapi and @tuyapi/stub, installed in this folder by scripts/test.sh (npm ci). Without node the
// tests skip; with node but without the packages they fail.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/json.h"
#include "base/process.h"

#define VTX_NEED_TUYA_PEERS()                                                                              \
  do {                                                                                                     \
    if (!process::which("node")) GTEST_SKIP() << "node is not installed: the Tuya interoperability tests need it"; \
    ASSERT_TRUE(std::filesystem::exists(interop::DIR + "/node_modules/tuyapi/package.json") &&              \
                std::filesystem::exists(interop::DIR + "/node_modules/@tuyapi/stub/package.json"))          \
        << "the Tuya peers are not installed: run npm ci in " << interop::DIR << " (scripts/test.sh does)"; \
  } while (false)

namespace interop {

inline const std::string DIR = VTX_TUYA_INTEROP_DIR;

// A device on 127.0.0.1: the emulator at 3.1, a device on tuyapi's codec at 3.3, 3.4 and 3.5.
class TuyaPeer {
 public:
  TuyaPeer(const std::string& version, const std::string& key, const std::string& dev_id, const json& state)
      : stream_({"node", DIR + "/device.js", version, key, dev_id, state.dump()}) {
    auto line = line_within(std::chrono::seconds(20));
    if (!line || line->rfind("port ", 0) != 0) {
      throw std::runtime_error("the Tuya peer did not start: " + line.value_or("<no output>"));
    }
    port_ = std::stoi(line->substr(5));
  }
  ~TuyaPeer() { stream_.kill(); }
  TuyaPeer(const TuyaPeer&) = delete;
  TuyaPeer& operator=(const TuyaPeer&) = delete;

  int port() const { return port_; }
  // The device's data points once a change makes `holds` true; what it last reported (or null)
  // when no such change came within the limit.
  json state_when(const std::function<bool(const json&)>& holds,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      auto line = line_within(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
      if (!line) break;
      if (line->rfind("state ", 0) != 0) {
        ADD_FAILURE() << "the Tuya peer said: " << *line;
        continue;
      }
      last_ = json::parse(line->substr(6), nullptr, false);
      if (holds(last_)) break;
    }
    return last_;
  }

 private:
  // The next line, or none when it did not come in time (the peer is then ended).
  std::optional<std::string> line_within(std::chrono::milliseconds limit) {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::thread watch([&] {
      std::unique_lock<std::mutex> hold(mu);
      if (!cv.wait_for(hold, limit, [&] { return done; })) stream_.kill();
    });
    auto line = stream_.read_line();
    {
      std::lock_guard<std::mutex> hold(mu);
      done = true;
    }
    cv.notify_one();
    watch.join();
    return line;
  }

  process::LineStream stream_;
  int port_ = 0;
  json last_;
};

// tuyapi's client switching data point 1 of a device on 127.0.0.1 on and off: its output line
// ({"on": dps, "off": dps}, or "error ...") and its exit code.
inline process::Result tuyapi_client(const std::string& version, const std::string& key, const std::string& dev_id,
                                     int port) {
  process::Options opts;
  opts.timeout = std::chrono::seconds(30);
  return process::run({"node", DIR + "/client.js", version, key, dev_id, std::to_string(port)}, opts);
}

}  // namespace interop
