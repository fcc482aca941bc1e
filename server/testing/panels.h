#pragma once
// A panel-route test: the real server with the session cookie, a temporary program folder, a
// fresh data folder, the fake ADB tool, data protection in memory and the trace log written; the
// registries and the Wi-Fi record of the routes put back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "core/phones/devices.h"
#include "platform/fake/protect_fake.h"
#include "platform/protect.h"
#include "server/panel_routes.h"
#include "settings/paths.h"
#include "settings/testing/scoped_settings.h"
#include "tests/fakes/fake_adb.h"
#include "tests/testing/test_server.h"

namespace server::testing {

// The server with the session cookie, in release mode with an empty page store, its program
// folder `program` (where the companion app's package would lie).
inline std::unique_ptr<e2e::testing::TestServer> panel_server(const std::filesystem::path& program) {
  e2e::testing::TestServer::Options o;
  o.release = true;
  o.here = program;
  o.bundle = [](std::string_view) { return std::optional<std::string>(); };
  return std::make_unique<e2e::testing::TestServer>(o);
}

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::testing::data_dir();
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(paths::DATA_DIR(), ec)) std::filesystem::remove_all(e.path(), ec);
    std::filesystem::create_directories(paths::MEMORY_DIR(), ec);
    trace::testing::fresh(paths::data("trace.log"));
    settings.fresh({"VANTORIX_TEST", "SITES_DIR", "SITES_LAN", "SITES_PORT"});
    protection = std::make_shared<platform::FakeProtection>();
    platform::set_data_protection(protection);
    devices::_reset_for_tests();
    _set_last_ip("");
  }
  void TearDown() override {
    server_.reset();
    devices::NOW_FN = nullptr;
    devices::_reset_for_tests();
    _set_last_ip("");
    platform::set_data_protection(nullptr);
  }

  // The server, made at its first use, its program folder `program`.
  e2e::testing::TestServer& srv() {
    if (!server_) server_ = panel_server(program.path());
    return *server_;
  }
  nlohmann::ordered_json post(const std::string& path, const std::string& body) {
    auto r = srv().post(path, body);
    EXPECT_EQ(r.status, 200) << path << " " << body << " -> " << r.body;
    return r.status == 200 ? r.json() : nlohmann::ordered_json();
  }
  nlohmann::ordered_json get(const std::string& path) {
    auto r = srv().get(path);
    EXPECT_EQ(r.status, 200) << path << " -> " << r.body;
    return r.status == 200 ? r.json() : nlohmann::ordered_json();
  }
  static std::vector<std::string> trace() { return trace::testing::lines(); }
  static void put(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }

  fakes::FakeAdb adb;
  base::testing::TempDir program;
  config::testing::ScopedSettings settings;
  std::shared_ptr<platform::FakeProtection> protection;

 private:
  std::unique_ptr<e2e::testing::TestServer> server_;
};

}  // namespace server::testing
