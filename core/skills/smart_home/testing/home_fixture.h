#pragma once
// A smart-home test: a data folder of its own for the test program with the memory folder
// emptied per test, data protection in memory, and every device hook put back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "base/json_io.h"
#include "base/testing/data_folder.h"
#include "base/wall_clock.h"
#include "core/skills/smart_home/smarthome.h"
#include "platform/fake/protect_fake.h"
#include "platform/protect.h"
#include "settings/paths.h"

namespace smarthome::testing {

inline ::testing::Environment* const g_data_folder =
    ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove_all(paths::MEMORY_DIR(), ec);
    std::filesystem::create_directories(paths::MEMORY_DIR(), ec);
    protection = std::make_shared<platform::FakeProtection>();
    platform::set_data_protection(protection);
    set_pending(Pending{});
  }
  void TearDown() override {
    UDP_FN = nullptr;
    HTTP_FN = nullptr;
    TUYA_LIB = nullptr;
    NOW_FN = wall_clock::now;
    WIZ_PORT = 38899;
    WIZ_BROADCAST = "255.255.255.255";
    set_pending(Pending{});
    platform::set_data_protection(nullptr);
  }

  static void store(const std::string& bytes) {
    std::filesystem::create_directories(STORE().parent_path());
    std::ofstream(STORE(), std::ios::binary) << bytes;
  }
  static std::string stored() { return json_io::read_bytes(STORE()).value_or("<missing>"); }

  std::shared_ptr<platform::FakeProtection> protection;
};

}  // namespace smarthome::testing
